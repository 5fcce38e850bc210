// The command registry: every computation the page or the command line asks for is a named
// command that takes a JSON object and answers a JSON object.
//
//   Json myCommand(const Json& args);          // a plain function of the module
//   ZF_COMMAND("myCommand", myCommand);        // at namespace scope in the module's .cpp
//
// Answers: {"ok": true, ...fields the page shows...} or {"ok": false, "message": TEXT}.
// A command reports a refusal the user should read by throwing zf::UserError(TEXT); the registry
// turns it into {"ok": false, "message": TEXT}. Nothing ever escapes the registry as an exception.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zf {

using Json = nlohmann::json;
using Handler = std::function<Json(const Json& args)>;

// A refusal meant for the user: its text is shown as it stands.
class UserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Registry {
public:
    static Registry& instance();

    void add(const std::string& name, Handler handler);
    bool has(const std::string& name) const;
    std::vector<std::string> names() const;  // sorted

    // Runs a command; never throws. `args` that is not an object is refused.
    Json call(const std::string& name, const Json& args) const;
    // One request line {"cmd": NAME, "args": {...}} to one answer line (compact JSON).
    std::string callLine(const std::string& requestLine) const;
    // Name and JSON text of the arguments to the JSON text of the answer (the page's path).
    std::string callText(const std::string& name, const std::string& argsText) const;

private:
    std::map<std::string, Handler> commands_;
};

struct CommandRegistration {
    CommandRegistration(const char* name, Handler handler) {
        Registry::instance().add(name, std::move(handler));
    }
};

// Serialises a JSON value the way the page and the command line read it: UTF-8 as it stands,
// invalid UTF-8 replaced rather than thrown on.
std::string dumpJson(const Json& j);

}  // namespace zf

#define ZF_CONCAT_INNER(a, b) a##b
#define ZF_CONCAT(a, b) ZF_CONCAT_INNER(a, b)
#define ZF_COMMAND(name, fn) \
    static const ::zf::CommandRegistration ZF_CONCAT(zf_command_, __COUNTER__)(name, fn)
