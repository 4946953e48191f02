/*
 * Hands out a reference to the document's own store_, not a copy.
 */
#include "support/DocumentSetUp.h"

namespace tilewerk {

StyleStore& StoreToSetUp(StyleDocument& document) { return document.store_; }

}  // namespace tilewerk
