// A block of a test under another process locale, as a user's LANG gives it to the programs: the C
// library's (printf and its kin), the C++ library's global locale and Qt's default locale.
#pragma once

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

namespace quorin::test {

// Writes numbers with a decimal comma; tools/install-deps.sh generates it.
inline constexpr const char* commaLocale = "de_DE.UTF-8";

class ScopedLocale {
public:
    explicit ScopedLocale(const char* name) : previousC_(std::setlocale(LC_ALL, nullptr)) {
        if (!std::setlocale(LC_ALL, name)) {
            ADD_FAILURE() << "the locale " << name << " is not installed: run tools/install-deps.sh";
            return;
        }
        previousCpp_ = std::locale::global(std::locale(name));
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    }
    ~ScopedLocale() {
        std::setlocale(LC_ALL, previousC_.c_str());
        std::locale::global(previousCpp_);
        QLocale::setDefault(previousQt_);
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    std::string previousC_;
    std::locale previousCpp_ = std::locale();
    QLocale previousQt_;
};

} // namespace quorin::test
