// The class tCfgProxy (module proxy), its class function TCFGPROXY and UTILIZAPROXY.
//
//   O := TCFGPROXY():New()          reads PROXY.CFG (New sends Init)
//   O := TCFGPROXY():New("X.CFG")   another settings file
//   O:CfgProxy()                    the dialog; true when the settings of mode "1" were stored
//   O:GetProxySO()                  the system's proxy host and port into IP and PORTA
//
// Variables, in this order: UsarProxy, IP, PORTA, USUARIO, SENHA (the password, deciphered,
// in memory only), ARQUIVO. See lib/web/proxy_settings.h for the file and the key.
#include <memory>
#include <string>

#include "lib/web/proxy_dialog.h"
#include "lib/web/proxy_settings.h"
#include "platform/runtime/objects.h"
#include "platform/runtime/registry.h"

namespace web {
namespace {

constexpr const char* kClassName = "tCfgProxy";

ProxySettings settingsOf(const rt::Instance& self) {
  ProxySettings s;
  s.use = self.var("USARPROXY").logicalOr(false);
  s.host = self.var("IP").textOr("");
  s.port = self.var("PORTA").textOr("");
  s.user = self.var("USUARIO").textOr("");
  s.password = self.var("SENHA").textOr("");
  s.file = self.var("ARQUIVO").textOr(std::string(kProxySettingsFile));
  return s;
}

void keep(rt::Instance& self, const ProxySettings& s) {
  self.var("USARPROXY") = rt::Value(s.use);
  self.var("IP") = rt::Value(s.host);
  self.var("PORTA") = rt::Value(s.port);
  self.var("USUARIO") = rt::Value(s.user);
  self.var("SENHA") = rt::Value(s.password);
  self.var("ARQUIVO") = rt::Value(s.file);
}

// An object of the class, keeping beside its variables why the stored password could not be
// read, for its own dialog (no variable of the class).
class ProxyInstance : public rt::Instance {
 public:
  using rt::Instance::Instance;
  std::string passwordProblem;
};

std::string& passwordProblemOf(rt::Instance& self) {
  return static_cast<ProxyInstance&>(self).passwordProblem;
}

const rt::ClassRegistration kProxyClass([] {
  rt::ClassDef c(kClassName);
  c.var("USARPROXY", rt::Value(false))
      .var("IP", rt::Value(""))
      .var("PORTA", rt::Value(""))
      .var("USUARIO", rt::Value(""))
      .var("SENHA", rt::Value(""))
      .var("ARQUIVO", rt::Value(std::string(kProxySettingsFile)));
  c.method("INIT", [](rt::Instance& self, std::span<rt::Value> args) {
    const rt::Value& file = rt::arg(args, 0);
    ProxySettings s = loadProxySettings(
        file.isText() && !file.text().empty() ? file.text() : std::string(kProxySettingsFile));
    keep(self, s);
    passwordProblemOf(self) = s.passwordProblem;
    return self.self();
  });
  c.method("CFGPROXY", [](rt::Instance& self, std::span<rt::Value>) {
    ProxySettings s = settingsOf(self);
    s.passwordProblem = passwordProblemOf(self);
    const bool stored = proxyDialog(s);
    if (stored) {
      keep(self, s);
      passwordProblemOf(self).clear();
    }
    return rt::Value(stored);
  });
  c.method("GETPROXYSO", [](rt::Instance& self, std::span<rt::Value>) {
    ProxySettings s = settingsOf(self);
    const bool found = takeSystemProxy(s);
    if (found) keep(self, s);
    return rt::Value(found);
  });
  c.factory([](rt::ClassRef cls) { return std::make_shared<ProxyInstance>(std::move(cls)); });
  return c;
});

const rt::RoutineRegistration kRegistration{
    {"UTILIZAPROXY", [](std::span<rt::Value>) { return rt::Value(useProxy()); }},
};

}  // namespace
}  // namespace web
