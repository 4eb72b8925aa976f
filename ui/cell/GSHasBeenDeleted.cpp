// The deleted-flag protocol of cells and other objects that may go during a call.

#include "ui/cell/GSCell.h"

GSHasBeenDeleted::~GSHasBeenDeleted()
{
    if (m_deletedFlag)
        *m_deletedFlag = 1;
}

void GSHasBeenDeleted::SetDeletedFlag(std::int16_t* flag)
{
    m_deletedFlag = flag;
}
