// INTERNAL to profile/store: using and mending the chain index of the current image
// (chain_index.h). The record operations call these; none reads or writes a byte of the
// file beyond the records it names.
//
// AppIndexOf(file, firstApp, fileEnd): the index of file's image with its application
//   chain walked (built here when needed), or null when file has no image or the chain
//   cannot be indexed (the caller walks). The status word is left as it was.
// KeyIndexOf(file, index, appOffset, firstKey, fileEnd): the key index of the application
//   at appOffset, built from firstKey when needed; null when the chain cannot be indexed.
// DropChainIndex(image): forgets everything; the next lookup builds again.
//
// IndexedEdit: an operation that changes chains. While one runs the index is trusted as the
// operation mends it; the outermost edit that ends with Done(true) stamps the index with
// the image's generation, one that ends otherwise drops it.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/host_file.h"
#include "profile/store/store_state.h"

namespace profkit {

ChainIndex* AppIndexOf(HostFile file, uint32_t firstApp, uint32_t fileEnd);
KeyChainIndex* KeyIndexOf(HostFile file, ChainIndex& index, uint32_t appOffset, uint32_t firstKey,
                          uint32_t fileEnd);
void DropChainIndex(FileImage& image);

// The name as the index holds it, or false when no stored name can match it.
bool IndexableName(const char* name, std::string_view* out);

// The image's index while it is built and trusted (inside an edit, or stamped with the
// image's generation), else null.
ChainIndex* LiveChainIndex(HostFile file);

class IndexedEdit {
 public:
  explicit IndexedEdit(HostFile file);
  ~IndexedEdit();
  IndexedEdit(const IndexedEdit&) = delete;
  IndexedEdit& operator=(const IndexedEdit&) = delete;
  bool Done(bool ok);

 private:
  FileImage* image_ = nullptr;
  bool done_ = false;
};

// ---- Test only: never called by a program. ----

// The image is never indexed again until it is loaded anew: every lookup walks.
void TurnOffChainIndex(FileImage& image);

}  // namespace profkit
