#include "ops/StyleDocument.h"

#include <algorithm>

namespace tilewerk {

const StyleStore& StyleDocument::Store() const { return tilewerk::Store; }

StyleStore& StyleDocument::Store() { return tilewerk::Store; }

void StyleDocument::AddObserver(DocumentObserver& observer) {
  if (std::find(observers_.begin(), observers_.end(), &observer) == observers_.end())
    observers_.push_back(&observer);
}

void StyleDocument::RemoveObserver(DocumentObserver& observer) { std::erase(observers_, &observer); }

void StyleDocument::Tell(const DocumentChange& change) {
  if (!change.Any()) return;
  // An observer may go while it is told (a view closed by what it shows): each one is looked up
  // again before it is told, in a copy that the removals cannot shift.
  const std::vector<DocumentObserver*> told = observers_;
  for (DocumentObserver* observer : told)
    if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
      observer->DocumentChanged(change);
}

}  // namespace tilewerk
