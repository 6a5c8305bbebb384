/*
 * Splits "--option=value" words and hands out option values. pending_ carries a value found after
 * "=" from takeOption to the next value call.
 */
#include "cli/arguments.h"

#include "cli/exit_codes.h"
#include "utility/qutility.h"

namespace cli {

std::string Arguments::takeOption() {
    std::string word = take();
    hasPending_ = false;
    const std::size_t eq = word.find('=');
    // Only a word that starts with "--" is split, at its first '=': "--name=a=b" gives "--name"
    // with the value "a=b".
    if (word.rfind("--", 0) == 0 && eq != std::string::npos) {
        pending_ = word.substr(eq + 1);
        hasPending_ = true;
        word.erase(eq);
    }
    return word;
}

std::string Arguments::value(const std::string& option) {
    if (hasPending_) {
        hasPending_ = false;
        return pending_;
    }
    if (done()) throw Failure{kExitUsage, option + " needs a value"};
    return take();
}

long long wholeNumber(const std::string& option, const std::string& text) {
    const utility::QUTILITY& u = utility::sharedUtility();
    if (!u.isNumber(text) || u.textToInt64(text) < 0)
        throw Failure{kExitUsage, option + " takes a whole number, not \"" + text + "\""};
    return u.textToInt64(text);
}

}  // namespace cli
