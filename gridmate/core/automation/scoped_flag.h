// ScopedFlag: sets a flag for the length of a scope and clears it on every way out, early returns
// included. Used for re-entrancy guards such as "busy" and "navigating".
//
//   bool busy = false;
//   {
//       ScopedFlag scope(busy);  // busy is true here
//   }                            // and false again here
#pragma once

namespace gridmate {

class ScopedFlag {
  public:
    explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~ScopedFlag() { flag_ = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

  private:
    bool& flag_;
};

}  // namespace gridmate
