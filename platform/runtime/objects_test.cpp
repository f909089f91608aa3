/*
 * Tests the object layer with three kinds of receiver: a counter class registered at static
 * initialisation, a platform object that answers through receive, and classes registered inside
 * individual tests. It covers separate initial lists per instance, NEW running INIT, chaining
 * through self(), member assignment, the failure records for unknown messages, the unknown-message
 * handler, the timing of release, and a quit thrown during release. The released() list, the error
 * handler and the exit code are shared state, so the tests clear or restore them.
 */
#include "platform/runtime/objects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"

namespace rt {
namespace {

// What the release hooks of the test classes saw, in order.
std::vector<std::string>& released() {
  static std::vector<std::string> names;
  return names;
}

// A small class with what the library's classes need: variables with initial values (a list
// among them), INIT through NEW, a method that gives its object, one that changes an argument
// passed by reference, and a release hook.
ClassDef counterClass() {
  ClassDef c("tContaTeste");
  // PASSOS is declared as an empty list; each instance receives its own copy of it.
  c.var("Nome", Value("sem nome")).var("Total", Value(0)).var("Passos", Value::array());
  c.method("Init", [](Instance& self, std::span<Value> args) {
    // arg gives nil for a missing argument, so newObject with no arguments leaves the declared
    // defaults in place.
    if (arg(args, 0).isText()) self.var("NOME") = args[0];
    if (arg(args, 1).isNumber()) self.var("TOTAL") = args[1];
    return self.self();
  });
  c.method("Soma", [](Instance& self, std::span<Value> args) {
    // A missing argument adds 1 through intOr(1). With NEW setting 10, sends of 5 and 2 give 17.
    self.var("TOTAL") = Value(self.var("TOTAL").asInt() + arg(args, 0).intOr(1));
    self.var("PASSOS").arr().push_back(arg(args, 0));
    // Returning the object lets sends chain, since each SOMA hands back the same instance.
    return self.self();
  });
  // Records NOME at release time, so a test can see which instance went and when.
  c.onRelease([](Instance& self) { released().push_back(self.var("NOME").text()); });
  return c;
}
// Runs before any test, which is why TCONTATESTE is already a routine in the first test.
ClassRegistration counterRegistration(counterClass);

// An object made by the platform, not by a class: it answers through receive().
class PlainObject : public Object, public MessageReceiver {
 public:
  std::string className() const override { return "PLAIN"; }
  std::optional<Value> receive(std::string_view message, std::span<Value>) override {
    // Only NUMERO is known; everything else returns nullopt, so send falls through to CLASSNAME,
    // NEW or the failure.
    if (message == "NUMERO") return Value(7);
    return std::nullopt;
  }
};

struct Raised {
  std::vector<ErrorRecord> records;
  // fallBack is the default answer, which makes a failed send give nil. A test sets a substitute
  // to see that value come back instead.
  HandlerAnswer answer = HandlerAnswer::fallBack();
  Raised() {
    installErrorHandler([this](ErrorRecord& e) {
      records.push_back(e);
      return answer;
    });
  }
  // Installing an empty handler puts the default back once the scope ends.
  ~Raised() { installErrorHandler({}); }
};

TEST(Objects, AClassIsARoutineThatMakesInstancesWithTheirInitialValues) {
  ASSERT_TRUE(registry().has("TCONTATESTE"));
  Value a = registry().call("tcontateste");
  ASSERT_TRUE(a.isObject());
  EXPECT_EQ(a.typeLetter(), 'O');
  EXPECT_EQ(a.objectRef()->className(), "tContaTeste");
  EXPECT_EQ(send(a, "nome").text(), "sem nome");
  EXPECT_EQ(send(a, "TOTAL").asInt(), 0);
  // Each instance has its own list, not the one the class declares.
  Value b = newInstance("TCONTATESTE");
  send(a, "SOMA", {Value(2)});
  EXPECT_EQ(send(a, "PASSOS").arr().size(), 1u);
  // Sizes 1 and 0 show that SOMA on a changed only a's list.
  EXPECT_EQ(send(b, "PASSOS").arr().size(), 0u);
  EXPECT_TRUE(newInstance("TNADA").isNil());
}

TEST(Objects, NewRunsInitAndMethodsAndVariablesAnswer) {
  Value o = newObject("tContaTeste", {Value("caixa"), Value(10)});
  EXPECT_EQ(send(o, "NOME").text(), "caixa");
  Value same = send(send(o, "SOMA", {Value(5)}), "SOMA", {Value(2)});
  EXPECT_TRUE(same.sameAs(o));
  EXPECT_EQ(send(o, "TOTAL").asInt(), 17);
  // Takes the "_TOTAL" variable path, which stores 3 and returns it.
  EXPECT_EQ(assignMember(o, "total", Value(3)).asInt(), 3);
  EXPECT_EQ(instanceOf(o)->var("TOTAL").asInt(), 3);
  EXPECT_EQ(send(o, "CLASSNAME").text(), "tContaTeste");
  EXPECT_EQ(instanceOf(Value(3)), nullptr);
}

TEST(Objects, UnknownMessagesRaiseTheSystemsErrors) {
  const std::string kNoMethod("Método não exportado"_cp850);
  const std::string kNoVariable("Nenhuma variável exportada"_cp850);
  Value o = newObject("TCONTATESTE");
  struct Case {
    Value receiver;
    const char* message;
    int genCode, subCode;
    std::string operation, description;
  } cases[] = {
      {o, "voa", 13, 1004, "VOA", kNoMethod},
      {o, "_asa", 16, 1005, "_ASA", kNoVariable},
      {Value(5), "Nome", 13, 1004, "NOME", kNoMethod},
      {Value(), "_x", 16, 1005, "_X", kNoVariable},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so each case starts with an empty record list and a freshly
    // installed handler.
    Raised raised;
    EXPECT_TRUE(send(c.receiver, c.message, {Value(1)}).isNil()) << c.message;
    ASSERT_EQ(raised.records.size(), 1u) << c.message;
    const ErrorRecord& e = raised.records[0];
    EXPECT_EQ(e.genCode, c.genCode) << c.message;
    EXPECT_EQ(e.subsystem, "BASE");
    EXPECT_EQ(e.subCode, c.subCode) << c.message;
    EXPECT_EQ(e.operation, c.operation);
    EXPECT_EQ(e.description, c.description);
    EXPECT_TRUE(e.canSubstitute);
    ASSERT_EQ(e.args.size(), 2u);
    EXPECT_TRUE(e.args[0].sameAs(c.receiver));
    EXPECT_EQ(e.args[1].asInt(), 1);
  }
  Raised raised;
  raised.answer = HandlerAnswer::substitute(Value("outro"));
  EXPECT_EQ(send(o, "VOA").text(), "outro");
}

TEST(Objects, PlatformObjectsAnswerThroughReceive) {
  Value p(ObjectRef(std::make_shared<PlainObject>()));
  EXPECT_EQ(send(p, "numero").asInt(), 7);
  EXPECT_EQ(send(p, "ClassName").text(), "PLAIN");
  // NEW on a non-Instance runs no INIT and returns the very same object.
  EXPECT_EQ(send(p, "NEW").objectRef(), p.objectRef());
  Raised raised;
  EXPECT_TRUE(send(p, "NOME").isNil());
  EXPECT_EQ(raised.records.size(), 1u);
}

TEST(Objects, TheUnknownMessageHandlerAnswersWhatTheClassDoesNotKnow) {
  ClassDef c("tCamposTeste");
  c.var("Dados", Value::hash());
  c.onUnknownMessage([](Instance& self, std::string_view message, bool assign, std::span<Value> args) -> std::optional<Value> {
    // Keeps unknown fields in the DADOS hash, keyed by the upper-case member name without "_".
    Hash& data = self.var("DADOS").hsh();
    Value key{std::string(message)};
    if (assign) {
      data.set(key, args[0]);
      return args[0];
    }
    if (const Value* v = data.find(key)) return *v;
    return std::nullopt;
  });
  registerClass(std::move(c));
  Value o = newObject("TCAMPOSTESTE");
  // "codigo" becomes "_CODIGO", reaches the handler as an assignment, and is then found by CODIGO.
  EXPECT_EQ(assignMember(o, "codigo", Value("A1")).text(), "A1");
  EXPECT_EQ(send(o, "CODIGO").text(), "A1");
  Raised raised;
  // PRECO is not in the hash, so the handler returns nullopt and the send fails with OPERATION
  // "PRECO".
  EXPECT_TRUE(send(o, "PRECO").isNil());
  ASSERT_EQ(raised.records.size(), 1u);
  EXPECT_EQ(raised.records[0].operation, "PRECO");
}

TEST(Objects, TheReleaseHookRunsWhenTheLastValueGoes) {
  released().clear();
  {
    Value o = newObject("TCONTATESTE", {Value("primeiro")});
    Value kept = o;
    o = Value();
    // kept still holds the instance after o is cleared, so the hook has not run; it runs when kept
    // leaves the block.
    EXPECT_TRUE(released().empty());
  }
  EXPECT_EQ(released(), std::vector<std::string>{"primeiro"});
}

TEST(Objects, AQuitRaisedWhileReleasingEndsTheRunAtTheNextSend) {
  ClassDef c("tQuitTeste");
  c.onRelease([](Instance&) { quit(3); });
  registerClass(std::move(c));
  int before = exitCode();
  // The unused result is released at the end of the statement, and the hook's quit is caught in
  // the destructor.
  newObject("TQUITTESTE");  // released at once: the quit waits
  EXPECT_EQ(exitCode(), 3);
  Value o = newInstance("TCONTATESTE");
  EXPECT_THROW(send(o, "NOME"), QuitRequest);
  // The parked quit was consumed by the previous send, so this one answers normally.
  EXPECT_EQ(send(o, "NOME").text(), "sem nome");  // raised once
  setExitCode(before);
}

}  // namespace
}  // namespace rt
