#include "profile/store/store_state.h"

#include <memory>

namespace profkit {

constinit thread_local StoreState* tBoundStore PROFKIT_FAST_TLS = nullptr;
constinit ThreadEngineMaker gMakeThreadEngine = nullptr;

StoreState& BindDefaultStore() {
  if (gMakeThreadEngine != nullptr) return *gMakeThreadEngine();
  // No service: the store alone, one per thread, for store-only programs and tests.
  thread_local std::unique_ptr<StoreState> own;
  if (!own) own = std::make_unique<StoreState>();
  tBoundStore = own.get();
  return *own;
}

}  // namespace profkit
