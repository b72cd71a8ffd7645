// Chooses, for the life of the object, whether walks over many cells read them in blocks and how
// large the blocks may be; puts back what it found.
#pragma once

#include <cstdint>

#include "gridmate/worksheet/worksheet_access.h"

namespace gridmate {

class ScopedReadPath {
  public:
    explicit ScopedReadPath(bool blocks, std::int32_t blockCells = 0)
        : blocks_(WorksheetAccess::Instance().BlockReads()),
          blockCells_(WorksheetAccess::Instance().BlockCellLimit()) {
        WorksheetAccess::Instance().SetBlockReads(blocks);
        if (blockCells > 0) {
            WorksheetAccess::Instance().SetBlockCellLimit(blockCells);
        }
    }
    ~ScopedReadPath() {
        WorksheetAccess::Instance().SetBlockReads(blocks_);
        WorksheetAccess::Instance().SetBlockCellLimit(blockCells_);
    }
    ScopedReadPath(const ScopedReadPath&) = delete;
    ScopedReadPath& operator=(const ScopedReadPath&) = delete;

  private:
    bool blocks_;
    std::int32_t blockCells_;
};

}  // namespace gridmate
