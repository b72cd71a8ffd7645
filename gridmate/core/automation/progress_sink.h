// IProgressSink: what long operations of the portable core see of a progress window. The progress
// dialog (its own thread, see the Windows code) implements it; tests use a recording fake.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace gridmate {

class IProgressSink {
  public:
    virtual ~IProgressSink() = default;

    // Starts the window's thread; posts before this are dropped. A second call does nothing.
    virtual void Start() {}
    // Posts a percentage (0 to 100); never waits for the window.
    virtual void PostProgress(int percent) = 0;
    // Posts a percentage with a text shown in the bar instead of the number.
    virtual void PostProgressText(int percent, const std::u16string& text) = 0;
    // True once the user pressed Cancel.
    virtual bool IsCancelled() const = 0;
    // Hide and show the window while the operation changes Excel's selection.
    virtual void Hide() {}
    virtual void Show() {}
};

// Creates progress sinks for operations that decide by themselves when to show one. An empty
// function (or one returning null) means no progress is shown.
using ProgressFactory = std::function<std::unique_ptr<IProgressSink>()>;

}  // namespace gridmate
