/*
 * Defines the single StoreState, constant-initialised and so usable during static initialisation.
 */
#include "profile/store/store_state.h"

constinit StoreState gStoreState;
