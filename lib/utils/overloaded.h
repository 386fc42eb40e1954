#pragma once

namespace mosalo {
// Builds one visitor out of several lambdas: std::visit(overloaded{[](A) {}, [](B) {}}, v).
template <class... Ts>
struct overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
overloaded(Ts...) -> overloaded<Ts...>;
} // namespace mosalo
