#include <gtest/gtest.h>

#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/settings.h"
#include "platform/screen/keyboard_state.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_test_fixture.h"

namespace scr {
namespace {

struct KeyboardTest : ScreenTest {};

TEST_F(KeyboardTest, PushedKeysComeFirstThenTypedKeys) {
  EXPECT_EQ(screen->inkey(), 0);  // nothing there, no wait
  mem->feed("ab\x1b[C");
  screen->pushKey(key::kF12);
  EXPECT_EQ(screen->nextKey(), key::kF12);
  EXPECT_EQ(screen->nextKey(), key::kF12);  // a peek leaves it
  EXPECT_EQ(screen->inkey(), key::kF12);
  EXPECT_EQ(screen->lastKey(), key::kF12);
  EXPECT_EQ(screen->inkey(0.0), 'a');
  EXPECT_EQ(screen->inkey(1.0), 'b');
  EXPECT_EQ(screen->waitKey(), key::kRight);
  EXPECT_EQ(screen->inkey(), 0);
  EXPECT_EQ(screen->lastKey(), key::kRight);  // a wait that gets nothing keeps the last key
}

TEST_F(KeyboardTest, KeyboardReplacesThePushedKeys) {
  screen->pushKey('x');
  screen->keyboard("SN");
  EXPECT_EQ(screen->inkey(), 'S');
  EXPECT_EQ(screen->inkey(), 'N');
  EXPECT_EQ(screen->inkey(), 0);
}

TEST_F(KeyboardTest, ClearingTheBufferDropsPushedKeysButNotPipedAnswers) {
  mem->feed("S");
  screen->pushKey('x');
  screen->clearKeys();
  EXPECT_EQ(screen->inkey(), 'S');
}

TEST_F(KeyboardTest, WaitWithTimeOutGivesZeroAfterTheTime) {
  std::int64_t start = mem->clock();
  EXPECT_EQ(screen->inkey(2.5), 0);
  EXPECT_EQ(mem->clock() - start, 2500);
}

TEST_F(KeyboardTest, HotKeyRunsDuringTheWaitAndTheWaitGoesOn) {
  int runs = 0;
  int seenLastKey = -1;
  screen->bindKey(key::kAltS, [&](int k) {
    EXPECT_EQ(k, key::kAltS);
    ++runs;
    seenLastKey = screen->lastKey();
  });
  screen->pushKey(key::kAltS);
  mem->feed("Y");
  EXPECT_EQ(screen->waitKey(), 'Y');
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(seenLastKey, 0);
  EXPECT_EQ(screen->lastKey(), 'Y');
  // A no-wait read runs it as well and then finds nothing.
  screen->pushKey(key::kAltS);
  EXPECT_EQ(screen->inkey(), 0);
  EXPECT_EQ(runs, 2);
}

TEST_F(KeyboardTest, HotKeyByRoutineNameIsCalledThroughTheRegistry) {
  static int calls = 0;
  static std::string caller;
  rt::registry().add("TESTE_TECLA_QUENTE", [](std::span<rt::Value> args) {
    ++calls;
    caller = rt::arg(args, 0).textOr("?");
    return rt::Value();
  });
  EXPECT_TRUE(screen->setKey(key::kConsoleClose, rt::Value("TESTE_TECLA_QUENTE")).isNil());
  screen->pushKey(key::kConsoleClose);
  screen->pushKey(key::kEnter);
  EXPECT_EQ(screen->waitKey(), key::kEnter);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(screen->getKey(key::kConsoleClose).text(), "TESTE_TECLA_QUENTE");
  rt::registry().remove("TESTE_TECLA_QUENTE");
}

TEST_F(KeyboardTest, BindingsAreReadReplacedAndRemoved) {
  EXPECT_TRUE(screen->getKey(key::kAltF1).isNil());
  screen->bindKey(key::kAltF1, [](int) {});
  KeyAction first = screen->getKey(key::kAltF1);
  EXPECT_TRUE(first.isBlock());
  rt::registry().add("OUTRA", [](std::span<rt::Value>) { return rt::Value(); });
  KeyAction previous = screen->setKey(key::kAltF1, rt::Value("OUTRA"));
  EXPECT_TRUE(previous.sameAs(first));
  EXPECT_EQ(screen->setKey(key::kAltF1, rt::Value()).text(), "OUTRA");
  EXPECT_TRUE(screen->getKey(key::kAltF1).isNil());
  screen->pushKey(key::kAltF1);
  EXPECT_EQ(screen->inkey(), key::kAltF1);  // unbound: an ordinary key again
  rt::registry().remove("OUTRA");
}

// A routine that is not linked is never bound: the key press must not end the run with
// "Função indefinida". The key keeps what it had, and stays an ordinary key when it had nothing.
TEST_F(KeyboardTest, ARoutineThatIsNotLinkedIsNotBound) {
  ASSERT_FALSE(rt::registry().has("NAO_LIGADA"));
  EXPECT_TRUE(screen->setKey(key::kAltS, rt::Value("NAO_LIGADA")).isNil());
  EXPECT_TRUE(screen->getKey(key::kAltS).isNil());
  screen->pushKey(key::kAltS);
  EXPECT_EQ(screen->inkey(), key::kAltS);
  screen->bindKey(key::kAltS, [](int) {});
  KeyAction block = screen->getKey(key::kAltS);
  EXPECT_TRUE(screen->setKey(key::kAltS, rt::Value("NAO_LIGADA")).sameAs(block));
  EXPECT_TRUE(screen->getKey(key::kAltS).sameAs(block));
}

TEST_F(KeyboardTest, AHotKeyActionThatWaitsGetsItsOwnKeyAsAnOrdinaryKey) {
  int inner = 0;
  screen->bindKey(key::kF1, [&](int) { inner = screen->waitKey(); });
  screen->pushKey(key::kF1);
  screen->pushKey(key::kF1);
  screen->pushKey('z');
  EXPECT_EQ(screen->waitKey(), 'z');
  EXPECT_EQ(inner, key::kF1);
}

TEST_F(KeyboardTest, EventMaskFiltersMouseEvents) {
  EXPECT_EQ(screen->eventMask(), mask::kKeyboard);
  mem->feed("\x1b[<0;5;5Mq");
  EXPECT_EQ(screen->waitKey(), 'q');  // the click is not a key for a keyboard-only wait
  mem->feed("\x1b[<0;5;5M");
  EXPECT_EQ(screen->setEventMask(mask::kAll), mask::kKeyboard);
  EXPECT_EQ(screen->waitKey(), key::kLeftDown);
  screen->pushKey('k');
  EXPECT_EQ(screen->inkey(std::nullopt, mask::kLeftDown), 0);  // only clicks wanted: 'k' is dropped
}

TEST_F(KeyboardTest, EndOfHeadlessInputEndsAWaitWithoutLimitThroughTheQuitPath) {
  mem->feed("a");
  EXPECT_EQ(screen->waitKey(), 'a');
  EXPECT_EQ(screen->inkey(1.0), 0);  // a wait with a time-out just times out
  try {
    screen->waitKey();
    FAIL() << "the wait should have ended the run";
  } catch (const rt::QuitRequest& q) {
    EXPECT_EQ(q.exitCode, 1);
  }
  EXPECT_NE(mem->errors().find("tecla"), std::string::npos) << mem->errors();
}

// The keyboard state: the modifiers reported with the last key read from the device (one per
// key, kept in step with the queue), the device's lock keys, the insert mode, or a value set by
// hand.
TEST_F(KeyboardTest, TheKeyboardStateFollowsTheKeysRead) {
  struct Step {
    const char* bytes;
    int key;
    int modifiers;
  } steps[] = {
      {"\x1b[1;2A", key::kUp, kbstate::kShift},
      {"x", 'x', 0},
      {"\x1b[1;5C", key::kCtrlRight, kbstate::kCtrl},
      {"\x1b[5;3~", key::kAltPgUp, kbstate::kAlt},
      {"\x1b[1;8H", key::kCtrlHome, kbstate::kShift | kbstate::kCtrl | kbstate::kAlt},
      {"\x1b[15;2~", key::shiftF(5), kbstate::kShift},
      {"\x1b[Z", key::kShiftTab, kbstate::kShift},
      {"\x01", key::ctrl('a'), kbstate::kCtrl},
      {"\r", key::kEnter, 0},
      {"\x1b[<20;3;4M", key::kLeftDown, kbstate::kShift | kbstate::kCtrl},
      {"A", 'A', 0},  // Shift or Caps Lock: a character does not say
  };
  screen->setEventMask(mask::kAll);
  std::string all;
  for (const Step& s : steps) all += s.bytes;
  mem->feed(all);  // all queued at once: each key still brings its own modifiers
  for (const Step& s : steps) {
    EXPECT_EQ(screen->inkey(0.0), s.key) << s.bytes + 1;
    EXPECT_EQ(keyboardState(), s.modifiers) << s.bytes + 1;
  }
  screen->pushKey(key::kF12);  // a key put by a routine says nothing of the keyboard
  mem->feed("\x1b[1;5A");
  EXPECT_EQ(screen->nextKey(), key::kF12);
  EXPECT_EQ(screen->inkey(0.0), key::kF12);
  EXPECT_EQ(keyboardState(), 0);
  EXPECT_EQ(screen->inkey(0.0), key::kCtrlUp);
  EXPECT_EQ(keyboardState(), kbstate::kCtrl);

  setLockKeySource([] { return std::optional<int>(kbstate::kCapsLock | kbstate::kScrollLock); });
  EXPECT_EQ(keyboardState(), kbstate::kCtrl | kbstate::kCapsLock | kbstate::kScrollLock);
  {
    rt::ScopedSetting insert(rt::SetId::Insert, rt::Value(true));
    EXPECT_EQ(keyboardState(), kbstate::kCtrl | kbstate::kCapsLock | kbstate::kScrollLock | kbstate::kInsert);
  }
  setKeyboardState(kbstate::kNumLock);
  EXPECT_EQ(keyboardState(), kbstate::kNumLock);
  setKeyboardState(std::nullopt);
  setLockKeySource([] { return std::optional<int>(); });  // a device that cannot tell: off
  EXPECT_EQ(keyboardState(), kbstate::kCtrl);
  setLockKeySource({});
  EXPECT_EQ(keyboardState(), kbstate::kCtrl);
}

}  // namespace
}  // namespace scr
