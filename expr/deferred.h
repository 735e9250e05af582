// Shared objects of the language (arrays, code blocks, block frames) may nest
// without limit: an array holding an array holding an array ... Releasing
// such a chain the plain way recurses once per level and can exhaust the
// stack. makeShared() gives them a deleter that queues nested releases and
// runs them one after another, so releasing any chain uses a fixed amount of
// stack.
#pragma once

#include <memory>
#include <utility>

namespace orv::expr::detail {

// Deletes `p` with `destroy`, deferring nested calls made while it runs.
void deferredDelete(void* p, void (*destroy)(void*));

template <class T>
struct DeferredDeleter {
  void operator()(T* p) const {
    deferredDelete(const_cast<void*>(static_cast<const void*>(p)),
                   [](void* q) { delete static_cast<T*>(q); });
  }
};

template <class T, class... A>
std::shared_ptr<T> makeShared(A&&... args) {
  return std::shared_ptr<T>(new T(std::forward<A>(args)...), DeferredDeleter<T>());
}

}  // namespace orv::expr::detail
