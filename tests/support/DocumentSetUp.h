#pragma once
// The way tests and benchmarks set a document's store up: they write it directly, as a file that
// was loaded would have left it, where the program itself writes it only through an open edit.

#include "ops/StyleDocument.h"
#include "store/StyleStore.h"

namespace tilewerk {

// The document's store to write: what is changed through it is neither a step of the history nor
// told to the observers.
StyleStore& StoreToSetUp(StyleDocument& document);

}  // namespace tilewerk
