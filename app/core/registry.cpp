#include "core/registry.hpp"

#include <exception>

namespace zf {

Registry& Registry::instance() {
    static Registry registry;
    return registry;
}

void Registry::add(const std::string& name, Handler handler) {
    // Two modules claiming one name is a programming error; the first one stays and the
    // duplicate is kept visible under a marked name so that a test of `names()` catches it.
    if (commands_.count(name)) {
        commands_["!duplicate:" + name] = std::move(handler);
        return;
    }
    commands_[name] = std::move(handler);
}

bool Registry::has(const std::string& name) const { return commands_.count(name) > 0; }

std::vector<std::string> Registry::names() const {
    std::vector<std::string> out;
    out.reserve(commands_.size());
    for (const auto& [name, handler] : commands_) out.push_back(name);
    return out;
}

static Json refusal(const std::string& message) {
    return Json{{"ok", false}, {"message", message}};
}

Json Registry::call(const std::string& name, const Json& args) const {
    auto it = commands_.find(name);
    if (it == commands_.end()) return refusal("Unknown command \"" + name + "\".");
    if (!args.is_object() && !args.is_null())
        return refusal("The arguments of \"" + name + "\" must be a JSON object.");
    try {
        Json answer = it->second(args.is_null() ? Json::object() : args);
        if (!answer.is_object()) answer = Json{{"value", answer}};
        if (!answer.contains("ok")) answer["ok"] = true;
        return answer;
    } catch (const UserError& e) {
        return refusal(e.what());
    } catch (const std::exception& e) {
        return refusal("Internal error in \"" + name + "\": " + e.what());
    } catch (...) {
        return refusal("Internal error in \"" + name + "\".");
    }
}

std::string dumpJson(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Registry::callText(const std::string& name, const std::string& argsText) const {
    Json args = Json::parse(argsText, nullptr, false);
    if (args.is_discarded()) return dumpJson(refusal("The arguments are not valid JSON."));
    return dumpJson(call(name, args));
}

std::string Registry::callLine(const std::string& requestLine) const {
    Json request = Json::parse(requestLine, nullptr, false);
    if (request.is_discarded())
        return dumpJson(refusal("The request is not valid JSON. Example: "
                                "{\"cmd\":\"fmtNum\",\"args\":{\"x\":1234.5}}"));
    if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string())
        return dumpJson(refusal("The request needs a text member \"cmd\". Example: "
                                "{\"cmd\":\"fmtNum\",\"args\":{\"x\":1234.5}}"));
    Json args = request.contains("args") ? request["args"] : Json::object();
    return dumpJson(call(request["cmd"].get<std::string>(), args));
}

}  // namespace zf
