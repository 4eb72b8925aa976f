#pragma once
// What only the toolkit window's own files share.

class GSChain;

// The first window of the chain of live windows (the newest), or null.
GSChain* GetWindowChainHead();
