#pragma once

#include <string>
#include <vector>

namespace cli {

// The words after the command, read one at a time. Options take their value from the next
// word or after "=".
class Arguments {
public:
    explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {}
    bool done() const { return next_ >= words_.size(); }
    const std::string& peek() const { return words_[next_]; }
    std::string take() { return words_[next_++]; }
    // The value of the option just taken (its "=value" part when it had one).
    std::string value(const std::string& option);
    // Splits "--name=value" into option and pending value.
    std::string takeOption();

private:
    std::vector<std::string> words_;
    std::size_t next_ = 0;
    std::string pending_;
    bool hasPending_ = false;
};

// A whole non-negative number, or a usage failure naming the option.
long long wholeNumber(const std::string& option, const std::string& text);

}  // namespace cli
