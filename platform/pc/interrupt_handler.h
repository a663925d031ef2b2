// What an interrupt vector holds: a handler's code and the data it works on, as a
// real-mode handler addresses its own data, called straight through the one pointer; or,
// for a program's helpers and tests, any callable.
#pragma once

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

namespace pc {

class InterruptHandler {
 public:
  using Code = void (*)(void* data);

  InterruptHandler() = default;
  InterruptHandler(Code code, void* data) : code_(code), data_(data) {}
  template <typename Callable>
  requires std::invocable<Callable&> &&
      (!std::same_as<std::remove_cvref_t<Callable>, InterruptHandler>)
          InterruptHandler(Callable&& callable)
      : callable_(std::forward<Callable>(callable)) {}

  explicit operator bool() const { return code_ != nullptr || callable_ != nullptr; }
  void operator()() const {
    if (code_ != nullptr)
      code_(data_);
    else
      callable_();
  }

 private:
  Code code_ = nullptr;
  void* data_ = nullptr;
  std::function<void()> callable_;
};

}  // namespace pc
