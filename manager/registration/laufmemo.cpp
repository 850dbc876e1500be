/*
 * Lays out the window in code and routes both buttons into one handler that differs only by a
 * flag. A click reads the checked group and the typed text, passes them to
 * memowerkzeug::markerSetzen on the shared data module DM, and then ends the dialog. The memo
 * edits themselves happen in that call; here only the choice is gathered and the count handed
 * back.
 */
#include "manager/registration/laufmemo.h"

#include "database/laufdatamodul.h"
#include "platform/ui/befehl.h"
#include "platform/ui/dialograhmen.h"
#include "platform/ui/messagebox.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

TFrmLaufMemo* FrmLaufMemo = nullptr;

TFrmLaufMemo::TFrmLaufMemo(QWidget* parent) : QDialog(parent) {
    ui::fensterKopf(this, QStringLiteral("FrmLaufMemo"), QStringLiteral("Memofeld ergänzen / löschen"));

    auto* aussen = new QVBoxLayout(this);
    aussen->setContentsMargins(0, 0, 0, 0);
    aussen->setSpacing(0);
    const ui::SchliessenMenue menue = ui::schliessenMenue(this, aussen, [this] { FensterSchliessenClick(); });
    MainMenu = menue.leiste;
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    FensterSchliessen = menue.schliessen;

    auto* flaeche = new QWidget(this);
    flaeche->setFixedSize(766, 270);
    aussen->addWidget(flaeche);

    rgAuswahl = new QGroupBox(QStringLiteral("Auswahl der Personen"), flaeche);
    rgAuswahl->setObjectName(QStringLiteral("rgAuswahl"));
    rgAuswahl->setGeometry(40, 16, 681, 105);
    rgAuswahlKnoepfe = new QButtonGroup(this);
    {
        auto* lay = new QVBoxLayout(rgAuswahl);
        // The order is fixed: a text's index becomes its button id, which auswahl() casts straight
        // to the enum. Swapping two texts would run the tool on a different group than the one
        // shown.
        const QString texte[] = {
            QStringLiteral(
                "bei allen Finishern (Startnummer > 0 + gültige Laufzeit) den Text hinzufügen / löschen"),
            QStringLiteral(
                "bei allen gemeldeten Teilnehmern (Startnummer >= 0) den Text hinzufügen / löschen"),
            QStringLiteral("bei allen Datensätzen den Text hinzufügen / löschen")};
        for (int i = 0; i < 3; ++i) {
            auto* rb = new QRadioButton(texte[i], rgAuswahl);
            rb->setObjectName(QStringLiteral("rgAuswahl%1").arg(i));
            // The id is given explicitly because QButtonGroup's automatic ids are negative, and
            // auswahl() would read each of those as Finisher.
            rgAuswahlKnoepfe->addButton(rb, i);
            lay->addWidget(rb);
        }
        rgAuswahlKnoepfe->button(0)->setChecked(true);
    }

    Label1 = new QLabel(
        QStringLiteral("Der Text wird vor dem bestehenden Text im Memofeld der Teilnehmer eingefügt"),
        flaeche);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(48, 144);
    Label1->adjustSize();

    edMemoText = new QLineEdit(QStringLiteral("Text"), flaeche);
    edMemoText->setObjectName(QStringLiteral("edMemoText"));
    edMemoText->setGeometry(48, 184, 121, 28);

    Label2 = new QLabel(QStringLiteral(" /"), flaeche);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(168, 184, 30, 28);

    btAddText = new QPushButton(QStringLiteral("Text hinzufügen"), flaeche);
    btAddText->setObjectName(QStringLiteral("btAddText"));
    btAddText->setGeometry(208, 184, 169, 28);
    btAddText->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    btAddText->setDefault(true); // Enter adds

    btRemoveText = new QPushButton(QStringLiteral("Text löschen"), flaeche);
    btRemoveText->setObjectName(QStringLiteral("btRemoveText"));
    btRemoveText->setGeometry(408, 184, 169, 28);
    // A push button in a dialog is auto-default unless told otherwise; with that off, Enter adds
    // even while this button has the focus.
    btRemoveText->setAutoDefault(false);

    connect(btAddText, &QPushButton::clicked, this, [this] { btTextClick(true); });
    connect(btRemoveText, &QPushButton::clicked, this, [this] { btTextClick(false); });
    setFixedSize(sizeHint());
}

memowerkzeug::Auswahl TFrmLaufMemo::auswahl() const {
    const int id = rgAuswahlKnoepfe->checkedId();
    // checkedId() is -1 when no button is checked, which names no group, so that case falls back
    // to Finisher; the second button gives id 1 and is cast directly.
    return id < 0 ? memowerkzeug::Auswahl::Finisher : memowerkzeug::Auswahl(id);
}

int TFrmLaufMemo::btTextClick(bool hinzufuegen) {
    // Assigned only once markerSetzen has returned, so an exception from it leaves the count at 0.
    int geaendert = 0;
    ui::befehl(
        [&] {
            const ui::WaitCursor sanduhr;
            geaendert = memowerkzeug::markerSetzen(*DM, auswahl(), edMemoText->text(), hinzufuegen);
        },
        this);
    // Reached whenever ui::befehl returns, also with a count of 0. It ends a modal run as
    // Accepted, whereas close() ends it as Rejected.
    accept();
    return geaendert;
}

void TFrmLaufMemo::FensterSchliessenClick() {
    close();
}

void TFrmLaufMemo::keyPressEvent(QKeyEvent* event) {
    // Esc is the key routing's (it closes the tool through FensterSchliessenClick); the dialog's
    // own Esc would be a second close.
    if (ui::escUebergehen(event)) return;
    QDialog::keyPressEvent(event);
}
