// Letters without accents for Windows-1252 tables and accent-blind comparisons.
#include "platform/text/buchstaben.h"
#include "platform/text/cp1252.h"

#include <gtest/gtest.h>

namespace {

QString u(const char* s) {
    return QString::fromUtf8(s);
}

TEST(Buchstaben, FuerCp1252BehaeltDieCodepageUndZerlegtDenRest) {
    struct Fall {
        const char* ein;
        const char* aus;
        const char* verloren;
    };
    const Fall faelle[] = {
        {"Müller Käthi Régis Søreide Œuvre ß €", "Müller Käthi Régis Søreide Œuvre ß €", ""},
        {"Dvořák", "Dvorák", ""},               // only the ř changes, á is in the code page
        {"Łukasz Wałęsa", "Lukasz Walesa", ""}, // no decomposition: the letter table
        {"Đoković Ħal Sliema", "Dokovic Hal Sliema", ""},
        {"Gdańsk Tromsø İstanbul", "Gdansk Tromsø Istanbul", ""},
        {"e\xcc\x81t\xc3\xa9", "été", ""}, // a base letter with a combining accent is composed first
        {"\xef\xac\x81le", "file", ""},    // the ligature fi
        {"Иван 李 😀x", "  x", "Иван李😀"},  // nothing fits: left out and reported, never "?"
    };
    for (const Fall& f : faelle) {
        QString verloren;
        const QString aus = text::fuerCp1252(u(f.ein), &verloren);
        EXPECT_EQ(aus, u(f.aus)) << f.ein;
        EXPECT_EQ(verloren, u(f.verloren)) << f.ein;
        EXPECT_FALSE(text::toCp1252(aus).contains('?')) << f.ein;
    }
}

TEST(Buchstaben, OhneAkzenteNimmtJedenAkzent) {
    EXPECT_EQ(text::ohneAkzente(u("Dvořák Łukasz Øystein Müller Ærø ß Иван")),
              u("Dvorak Lukasz Oystein Muller Æro ß Иван"));
}

TEST(Buchstaben, GrossAZNurAbisZ) {
    EXPECT_EQ(text::grossAZ(u("m4 Männer äöü éz")), u("M4 MäNNER äöü éZ"));
}

} // namespace
