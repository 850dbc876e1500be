#pragma once
// What the commands of the participant window's menu borrow from that window: its two filters,
// which they run again when they end, a wait panel and the parent of their boxes. The numbering
// and the resets live in their own files and know the window only through this, so that tests
// and the main window can run them without it.
#include "platform/text/fehler.h"

#include <functional>
#include <memory>

class QWidget;

struct TeilnehmerFensterBezug {
    QWidget* fenster = nullptr;
    // TFrmLaufTeilnehmer::TeilnehmerFiltern and KategorienFiltern; empty ones are skipped.
    std::function<void()> teilnehmerFiltern;
    std::function<void()> kategorienFiltern;
    // Shows a wait panel for as long as the returned object lives; may be empty.
    std::function<std::shared_ptr<void>()> warten;

    void filtern() const {
        if (teilnehmerFiltern) teilnehmerFiltern();
        if (kategorienFiltern) kategorienFiltern();
    }

    // Runs befehl, then the window's filters, also when befehl fails: the window must not go on
    // showing participants its box hides. The first error is the one the user sees.
    template <class F> void undFiltern(F&& befehl) const {
        try {
            befehl();
        } catch (...) {
            try {
                filtern();
            } catch (...) {
                plat::verschluckt("Die Filter des Fensters konnten nicht wieder gesetzt werden");
            }
            throw;
        }
        filtern();
    }
};
