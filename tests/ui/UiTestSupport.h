#pragma once
// What the window tests share: the application object, a main window over a style file, and
// comparisons of drawing surfaces.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "support/RecordingHost.h"
#include "support/StyleBuilder.h"
#include "ui/MainWindow.h"
#include "ui/QtHost.h"

class QWidget;

namespace tilewerk {

// The store of the window the fixture made last, for the tests that look into it or set it up.
StyleStore& WindowStore();

// Fills the window's store with the content of StandardStyle(): every tile, palette and palette
// index entry is known, whatever the loader made of the file.
void FillStoreWithPattern();

// Runs action on the first modal window that appears while a box or dialog waits for the user.
void WhenModalAppears(std::function<void(QWidget*)> action);

// Pixel by pixel; the message names the first difference.
::testing::AssertionResult SameImage(const Image& a, const Image& b);

// A main window on a freshly written style file, made with the recording host, which gets the
// application's reports of failures that leave an event handler too.
class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the window with the given arguments (the style file when none are given), fills the
  // store with the pattern and shows the window.
  MainWindow& Open();
  // Made with the given host, or the recording one.
  MainWindow& Create(const std::vector<std::string>& arguments, Host* with = nullptr);

  RecordingHost host;
  Application::ReportsTo reports{host};
  TempDir dir;
  std::string stylePath;
  std::unique_ptr<MainWindow> window;
};

}  // namespace tilewerk
