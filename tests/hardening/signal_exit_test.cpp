// SIGINT, SIGTERM and the window's close button on every screen: the
// program ends at its next wait, within the frame, with 128 + the signal
// (0 for the close button), the machine given back before anything else
// and every hiscore table on disk whole.
//
// Each case runs in a child: a signal that has arrived cannot be taken back.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "hardening_fixture.h"
#include "platform/machine/signals.h"
#include "routes.h"

namespace zelk::testing {
namespace {

constexpr int CLOSE = 0;  // the close button in place of a signal

struct Outcome {
  bool reached = false;  // the way led to the screen and the signal came
  int code = -1;
  uint64_t triggerFrame = 0;
  uint64_t endFrame = 0;
  bool givenBack = false;
  bool backAtTextMode = false;  // timer, keyboard and speaker back before the text mode
  char screens[160] = {};       // the screens passed, for the failure message
  char console[160] = {};
};

std::string ScreensOf(const DirectedMachine& machine) {
  std::string names;
  for (Screen s : machine.Seen()) names += std::string(names.empty() ? "" : ", ") + soak::ScreenName(s);
  return names;
}

Outcome EndOnScreen(const Route& route, int sig) {
  platform::InstallSignalHandlers();
  platform::MachineConfig config = QuietConfig();
  config.frameLimit = 30000;  // a way that goes wrong ends here
  DirectedMachine machine(WithLastStep(route, 5,
                                       [sig](DirectedMachine& m) {
                                         if (sig == CLOSE) {
                                           m.Close();
                                         } else {
                                           m.Signal(sig);
                                         }
                                       }),
                          config);
  Outcome o;
  o.code = shell::RunProgramOn(machine, route.autopilot);
  o.reached = machine.AllStepsDone();
  o.triggerFrame = machine.TriggerFrame();
  o.endFrame = machine.Frame();
  o.givenBack = machine.MachineGivenBack() && gfx::BackgroundBuffer == nullptr;
  const auto& back = machine.AtTextMode();
  o.backAtTextMode = back.happened && back.timerBack && back.keyboardBack && back.speakerOff;
  CopyText(o.screens, ScreensOf(machine));
  CopyText(o.console, machine.ConsoleCapture());
  return o;
}

class SignalExitTest : public GameFolderTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalExitTest, EveryScreenEndsWithinTheFrame) {
  const int sig = GetParam();
  const int expectedCode = sig == CLOSE ? 0 : 128 + sig;
  for (const Route& route : AllRoutes()) {
    SCOPED_TRACE(route.name);
    // Any finished race makes the slow table; the other two tables are the
    // game's own.
    PutBytes(At("hiscore1.dat"), TableFrom(500.0));
    fs::remove(At("hiscore2.dat"));
    const Outcome o = InChild<Outcome>([&] { return EndOnScreen(route, sig); });
    ASSERT_TRUE(o.reached) << "screens: " << o.screens << "; status " << o.code << " at frame " << o.endFrame;
    EXPECT_EQ(o.code, expectedCode);
    EXPECT_LE(o.endFrame, o.triggerFrame + 1) << "the program went on for frames after the signal";
    EXPECT_TRUE(o.givenBack);
    EXPECT_TRUE(o.backAtTextMode) << "the text mode came before the timer, keyboard or speaker were back";
    EXPECT_STREQ(o.console, "") << "a signal or the close button ends without the closing screen";
    const std::vector<uint8_t> table = Bytes(At("hiscore1.dat"));
    EXPECT_TRUE(IsCompleteTable(table));
    EXPECT_EQ(TableHolds(table, "ZELK"), route.screen == Screen::Hiscores && route.autopilot);
    EXPECT_EQ(TempFilesIn(dir_.Path()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, SignalExitTest, ::testing::Values(SIGINT, SIGTERM, CLOSE),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == SIGINT    ? std::string("Sigint")
                                  : info.param == SIGTERM ? std::string("Sigterm")
                                                          : std::string("CloseButton");
                         });

}  // namespace
}  // namespace zelk::testing
