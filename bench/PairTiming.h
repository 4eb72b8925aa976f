#pragma once
// Two sides of a comparison timed in turn: every iteration runs our side and the other side once
// each, the order alternating from one iteration to the next, so that a busy machine slows both
// alike instead of whichever happened to run while it was busy. The benchmark's time is ours
// (manual timing: register the benchmark with UseManualTime()); the counters give the other
// side's time per iteration ("peer_ms") and the ratio of the two ("peer/ours": above 1 when we
// are faster). The label names the other side.

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

template <class Work> double SecondsOf(Work& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Ours, class Peer>
void RunPair(benchmark::State& state, const char* peerName, Ours&& ours, Peer&& peer)
{
    double oursTotal = 0;
    double peerTotal = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double o;
        double p;
        if (oursFirst) {
            o = SecondsOf(ours);
            p = SecondsOf(peer);
        } else {
            p = SecondsOf(peer);
            o = SecondsOf(ours);
        }
        oursFirst = !oursFirst;
        state.SetIterationTime(o);
        oursTotal += o;
        peerTotal += p;
    }
    state.SetLabel(peerName);
    if (state.iterations() > 0 && oursTotal > 0) {
        state.counters["peer_ms"] = peerTotal * 1e3 / static_cast<double>(state.iterations());
        state.counters["peer/ours"] = peerTotal / oursTotal;
    }
}

} // namespace bench
