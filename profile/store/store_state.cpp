#include "profile/store/store_state.h"

StoreState& Store() {
  static StoreState state;
  return state;
}
