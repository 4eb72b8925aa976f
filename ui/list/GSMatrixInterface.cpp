/*
 * Gives the interface's virtual destructor its one out-of-line definition.
 */
#include "ui/list/GSMatrixInterface.h"

GSMatrixInterface::~GSMatrixInterface() = default;
