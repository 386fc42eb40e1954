#pragma once

#include <QString>

namespace mosalo {

// True when the text is a web link: an optional http(s) scheme in any letter case, a host of
// at least two dot-separated labels, then optionally a path, query or fragment, no white space
// anywhere. A link without a scheme is taken as https.
[[nodiscard]] bool validateUrl(const QString &text);

} // namespace mosalo
