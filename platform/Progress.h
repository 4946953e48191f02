#pragma once
// How long work below the operations tells how far it got. The work only counts its stages and
// steps; the operation that hands the interface down decides what the user sees of them (the
// progress window and its captions), and when.

namespace tilewerk {

class Progress {
 public:
  virtual ~Progress() = default;
  // The work begins its next stage (the first one too), of the given number of steps.
  virtual void Stage(int steps) = 0;
  // One step of the current stage is done.
  virtual void Step() = 0;
  // Between two slow steps: lets the event loop run once, so that the window stays alive.
  virtual void LetEventsIn() = 0;
};

// For work that nobody watches (benchmarks, fuzzing, a computation inside another one).
class NoProgress : public Progress {
 public:
  void Stage(int) override {}
  void Step() override {}
  void LetEventsIn() override {}
};

}  // namespace tilewerk
