#include "gridmate/worksheet/range_union.h"

#include <vector>

#include "gridmate/core/automation/excel_dispids.h"

namespace gridmate {

namespace {

constexpr std::size_t kBatch = excel::application::kUnionMaxArguments;

DispatchRef Union(const DispatchRef& application, std::span<const DispatchRef> batch) {
    std::vector<Variant> args(kBatch, Variant::Missing());
    for (std::size_t i = 0; i < batch.size() && i < kBatch; ++i) {
        args[i] = Variant(batch[i]);
    }
    return application.Invoke(excel::application::kUnion, InvokeKind::Method, args).Object();
}

}  // namespace

DispatchRef UniteRangeList(const DispatchRef& application, std::span<const DispatchRef> ranges,
                           const ProgressFactory& progress) {
    if (ranges.empty()) {
        return {};
    }
    if (ranges.size() == 1) {
        return ranges.front();
    }
    if (ranges.size() <= kBatch) {
        return Union(application, ranges);
    }

    std::unique_ptr<IProgressSink> sink = progress ? progress() : nullptr;
    if (sink && ranges.size() > 1000) {
        sink->Start();
    }
    std::vector<DispatchRef> batch{ranges.front()};
    int lastPercent = -1;
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        batch.push_back(ranges[i]);
        if (batch.size() == kBatch) {
            DispatchRef united = Union(application, batch);
            if (!united) {
                return {};
            }
            batch.assign(1, std::move(united));
        }
        const int percent = static_cast<int>(100 * i / ranges.size());
        if (sink && percent != lastPercent) {
            lastPercent = percent;
            sink->PostProgress(percent);
            if (sink->IsCancelled()) {
                break;
            }
        }
    }
    return batch.size() == 1 ? batch.front() : Union(application, batch);
}

}  // namespace gridmate
