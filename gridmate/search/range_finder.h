// CRangeFinder: the search engine of Find and Replace and of the Selection Helper. It turns a
// search into a list of ranges to visit (the domain), walks their cells one at a time in either
// direction, tests each with the criterion, replaces in what it found, and collects all matches.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "gridmate/core/automation/progress_sink.h"
#include "gridmate/search/range_data.h"
#include "gridmate/search/search_params.h"
#include "gridmate/worksheet/cell_blocks.h"

namespace gridmate {

enum FindStatus : int {
    FindOk = 0,
    FindFailed = 1,
    FindCancelled = 2,
    FindEnd = 4,
    FindFound = 8,
    FindPatternError = 32,
    FindProtected = 64,  // a cell to change is locked on a protected sheet; see LastError
    FindKept = 128,      // a threaded comment, which Replace never writes over; see LastError
};

class CRangeFinder {
  public:
    CRangeFinder() = default;
    explicit CRangeFinder(CSearchParams params) : params_(std::move(params)) {}
    CRangeFinder(const CRangeFinder&) = delete;
    CRangeFinder& operator=(const CRangeFinder&) = delete;

    const CSearchParams& Params() const { return params_; }
    // New parameters take effect at the next Prepare.
    void SetParams(CSearchParams params) { params_ = std::move(params); }
    // Changing only the replacement keeps the search where it is.
    void SetReplacement(std::u16string text) { params_.SetReplacement(std::move(text)); }

    // Not owned; null for none. The finder posts percentages to it and stops when it is cancelled.
    void AttachProgress(IProgressSink* progress) { progress_ = progress; }

    // The cursor back to its start, the domain and the replaced matches forgotten.
    void Reset();
    // Builds the domain from the parameters: FindOk, FindFailed or FindPatternError (LastError
    // then holds the message). splitAlways makes one entry per area also for criteria whose
    // candidate ranges are the matches themselves.
    FindStatus Prepare(bool splitAlways);
    // The next matching cell (or row or column) in the direction: FindFound with match set, or
    // FindEnd, FindCancelled, FindFailed. After FindEnd, the same direction gives FindEnd until
    // the next Prepare or ReplaceAll; the other direction comes back from that end.
    FindStatus FindNext(bool forward, RangeDataPtr& match);
    // Replaces in one match (once only per match object): FindOk, FindFailed, FindPatternError,
    // or FindProtected when Excel refused the write because the cell is locked on a protected
    // sheet (LastError then says so). A cell without text gets the replacement as its text; a
    // cell that cannot be read is left. Under Look in Comments a threaded comment is never
    // written (writing it would turn the thread into a note): FindKept, and LastError says so.
    // Every write is one step of the add-in's Undo.
    FindStatus ReplaceMatch(const RangeDataPtr& match);
    // Replaces every match from the start of the domain; each cell is visited once. FindOk when
    // the walk reached the end, else why it stopped. On a protected sheet the matches are found
    // first: when one is a locked cell, nothing is replaced and FindProtected comes back.
    FindStatus ReplaceAll();
    // Prepares and lists every match; true when the list is empty.
    bool CollectMatches(std::vector<RangeDataPtr>& matches);

    const std::u16string& LastError() const { return lastError_; }
    // The cells changed by the last ReplaceAll (or by every ReplaceMatch since the last Prepare);
    // a write that changed nothing (a hidden cell of a merged area) is not counted.
    std::int64_t WrittenCells() const { return written_; }
    // The threaded comments left alone in the same time.
    std::int64_t KeptThreads() const { return keptThreads_; }
    const std::vector<RangeDataPtr>& Domain() const { return domain_; }

  private:
    FindStatus BuildDomain();
    FindStatus SplitIntoAreas();
    bool StaysAtEnd(bool forward) const;
    FindStatus Step(bool forward);
    FindStatus ReportProgress(bool enteredArea);
    FindStatus WriteCell(const DispatchRef& cell, const std::u16string& text);
    FindStatus WriteCellAs(const DispatchRef& cell, const std::u16string& text) const;
    bool AnyMatchLocked();

    CSearchParams params_;
    IProgressSink* progress_ = nullptr;
    std::vector<RangeDataPtr> domain_;
    std::int32_t area_ = -1;
    std::int32_t column_ = -1;
    std::int32_t row_ = -1;
    std::int32_t columnCount_ = -1;
    std::int32_t rowCount_ = -1;
    bool ranOffEnd_ = false;  // the last step left the domain, at the end area_ points past
    std::u16string lastError_;
    std::int64_t written_ = 0;
    std::int64_t keptThreads_ = 0;
    std::set<RangeDataPtr> replaced_;  // by identity; held so that no address is reused
    CBlockReader blocks_;              // the cells of the current area, read in blocks
    std::int32_t blockArea_ = -1;      // the area blocks_ reads; -1 for none
};

// The last percentage any finder posted (shared by all finders, never reset).
int LastProgressPercent();

}  // namespace gridmate
