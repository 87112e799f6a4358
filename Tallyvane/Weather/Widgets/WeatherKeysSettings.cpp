/*
 * Draws the settings pane for keyed weather sources and turns its clicks into key tests on the
 * store. The state sits in the members (typed keys, saved sources, running test, clipboard offer,
 * status lines); actions change it and call rebuild(), which discards the widgets and makes them
 * again from that state. Typing in a field and new weather issues in the model update the existing
 * widgets in place instead. A typed key goes into m_entered, through testAndSave() to the store's
 * key tests, and the outcome comes back in tested(), which marks the source as saved or leaves the
 * typed key for another try.
 */
#include "Tallyvane/Weather/Widgets/WeatherKeysSettings.h"

#include <QApplication>
#include <QClipboard>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "Tallyvane/Charts/TextStyles.h"
#include "Tallyvane/Charts/TintedSymbols.h"
#include "Tallyvane/Model/AppModel.h"
#include "Tallyvane/Weather/WeatherStore.h"
#include "Tallyvane/Weather/Widgets/WebLink.h"
#include "WeatherCore/KeyedWeather.h"

namespace tallyvane {

namespace {

QString qstring(std::string_view text)
{
    // The length goes along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Object names join a kind and the source's raw value with a dot, so nameFor("keyField", source)
// differs for each source. rebuild() finds the focused control again by this name, so it has to
// come out the same every time.
QString nameFor(const char* kind, WeatherSource source)
{
    return QString::fromUtf8(kind) + QLatin1Char('.') + qstring(rawValue(source));
}

// The label has no parent yet; the layout it is added to gives it one.
QLabel* keysFootnote(const QString& text)
{
    auto* label = TextStyles::plainLabel(text, nullptr);
    TextStyles::apply(*label, TextStyle::caption, Tone::secondary);
    label->setWordWrap(true);
    return label;
}

} // namespace

WeatherKeysSettings::WeatherKeysSettings(AppModel& model, WeatherStore& store, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_store(store)
{
    setObjectName(QStringLiteral("weatherKeys"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The signals are connected before readSaved() is called, so an answer given during that call
    // would not be missed. The layout exists by then too, since the handler's rebuild() adds to
    // it.
    auto& tests = m_store.keyTests();
    connect(&tests, &WeatherKeyTests::tested, this, &WeatherKeysSettings::tested);
    connect(&tests, &WeatherKeyTests::savedRead, this, [this](const QList<WeatherSource>& sources) {
        if (m_savedKnown)
            return; // read once, when the pane was made; later changes are the pane's own
        m_saved = { sources.begin(), sources.end() };
        m_savedKnown = true;
        rebuild();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            checkClipboard();
    });
    // The model's weather issues change only the status texts: set in place, so a key being
    // typed keeps its field, its text and the focus.
    connect(&m_model, &AppModel::changed, this, [this](AppModelField field) {
        if (field == AppModelField::weatherIssues)
            updateStatuses();
    });
    // Until the answer arrives the pane is drawn with its source sections disabled, as nobody can
    // tell yet which keys are kept.
    tests.readSaved();
    rebuild();
}

std::optional<WeatherSource> WeatherKeysSettings::offeredSource() const
{
    return m_copied ? std::optional(m_copied->source) : std::nullopt;
}

// The order of the checks decides what is shown: nothing before the saved keys are known, then a
// missing key, then an issue the model reports for the source. Only a saved key without an issue
// reads as in use.
QString WeatherKeysSettings::statusValue(WeatherSource source) const
{
    if (!m_savedKnown)
        return {};
    if (!m_saved.contains(source))
        return QStringLiteral("No key");
    const auto& issues = m_model.state().weatherIssues;
    if (const auto issue = issues.find(std::string(rawValue(source))); issue != issues.end())
        return QString::fromStdString(issue->second);
    return QStringLiteral("Key saved \u00b7 in use");
}

// No entry means no line at all, so sourceSection() adds no label for it.
std::optional<QString> WeatherKeysSettings::statusLine(WeatherSource source) const
{
    const auto found = m_status.find(source);
    return found != m_status.end() ? std::optional(found->second) : std::nullopt;
}

// Takes the key from m_entered, not from the field, so it works the same for a typed key and one
// that useCopiedKey() put there. Text that does not normalize to a key ends the call with nothing
// changed.
void WeatherKeysSettings::testAndSave(WeatherSource source)
{
    const auto entered = m_entered.find(source);
    const auto key = KeyedWeather::normalizedKey(entered != m_entered.end() ? entered->second : std::string());
    if (!key)
        return;
    // A test asks for a forecast of the configured place, so without one there is nothing to ask
    // for; the typed key stays in m_entered.
    const auto& place = m_model.state().settings.place;
    if (!place) {
        m_status[source] = QStringLiteral("Choose a location in Weather settings first.");
        rebuild();
        return;
    }
    // Set before the test starts, so that an outcome reported during the call would still clear it
    // in tested(). The last outcome goes as well, or it would stand beside the running test.
    m_testing = source;
    m_status.erase(source);
    m_store.keyTests().testAndSave(source, *key, *place);
    rebuild();
}

// The store's answer to a test. After a save the typed copy is dropped and the wait for a copied
// key ends, whichever source it was for; after a failure the typed key stays in its field to be
// corrected.
void WeatherKeysSettings::tested(WeatherSource source, bool saved, const QString& status)
{
    if (saved) {
        m_saved.insert(source);
        m_entered.erase(source);
        m_pending.reset();
    }
    m_status[source] = status;
    m_testing.reset();
    rebuild();
}

// Remembers one source at a time: opening another sign-up page replaces it and starts the time
// window again.
void WeatherKeysSettings::openSignUp(WeatherSource source)
{
    m_pending = Pending { source, m_model.clock().now() };
    WebLink::open(KeyedWeather::signUpURL(source));
}

void WeatherKeysSettings::checkClipboard()
{
    if (!m_pending)
        return;
    const double elapsed = (m_model.clock().now() - m_pending->since).count();
    // The window is open at its start and shut at its end: 1799 seconds after the click a key is
    // still offered, at 1800 no longer. Both checks come before the clipboard is touched, so it is
    // not read for a source that needs no key.
    if (!(elapsed < kClipboardWindowSeconds) || m_saved.contains(m_pending->source))
        return;
    const auto* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    if (text.isEmpty())
        return;
    const auto key = KeyedWeather::normalizedKey(text.toStdString());
    if (!key)
        return;
    // Only the normalized key is kept, with the source whose page was opened; it is not tested
    // until the user accepts the offer.
    m_copied = Copied { m_pending->source, *key };
    rebuild();
}

// Replaces all typed keys at once and redraws, since fields take their text from m_entered only
// when they are made.
void WeatherKeysSettings::setEntered(std::map<WeatherSource, std::string> entered)
{
    m_entered = std::move(entered);
    rebuild();
}

bool WeatherKeysSettings::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the key press here. Passed on, it could reach a surrounding dialog and
    // press its default button, which "Use key" asks to be while an offer is shown.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QLineEdit*>(watched))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void WeatherKeysSettings::useCopiedKey()
{
    if (!m_copied)
        return;
    // The offer is emptied before testAndSave(), whose own rebuild would otherwise draw it again.
    const auto copied = *std::exchange(m_copied, std::nullopt);
    m_entered[copied.source] = copied.key;
    testAndSave(copied.source);
    // testAndSave() can return without a rebuild, and the offer has to leave the screen in that
    // case too.
    rebuild();
}

void WeatherKeysSettings::dismissCopiedKey()
{
    m_copied.reset();
    rebuild();
}

// Without its entry in m_saved the source gets its key field and sign-up button back on the
// rebuild.
void WeatherKeysSettings::removeKey(WeatherSource source)
{
    m_store.keyTests().remove(source);
    m_saved.erase(source);
    m_status[source] = QStringLiteral("Removed.");
    rebuild();
}

// Sets the text and state of the test buttons without touching the fields, so it can run on each
// keystroke. m_testing holds a single source: while it is set every button is disabled, and only
// the one of that source reads "Testing…".
void WeatherKeysSettings::updateTestButtons()
{
    for (const auto& [source, row] : m_keyRows) {
        const auto& [field, button] = row;
        if (!field || !button)
            continue;
        button->setText(m_testing == source ? QStringLiteral("Testing\u2026") : QStringLiteral("Test and save"));
        button->setEnabled(!m_testing && KeyedWeather::normalizedKey(field->text().toStdString()).has_value());
    }
}

// Only sets text on the labels that sourceSection() registered; the pointers turn null if a label
// is deleted.
void WeatherKeysSettings::updateStatuses()
{
    for (const auto& [source, label] : m_statusLabels)
        if (label)
            label->setText(statusValue(source));
}

void WeatherKeysSettings::rebuild()
{
    // The control with the keyboard focus, and where its text cursor stood, come back in the new
    // content when it has that control again.
    QString focusedName;
    int cursor = -1;
    int selectionStart = -1;
    int selectionLength = 0;
    // Focus outside the old content is left alone: the name stays empty and nothing is focused at
    // the end.
    if (auto* focused = QApplication::focusWidget(); focused && m_content && m_content->isAncestorOf(focused)) {
        focusedName = focused->objectName();
        if (auto* field = qobject_cast<QLineEdit*>(focused)) {
            cursor = field->cursorPosition();
            selectionStart = field->selectionStart();
            selectionLength = int(field->selectedText().size());
        }
    }
    if (m_content) {
        // A button of the old content may be what rebuilds: it goes once its click is over.
        m_content->hide();
        // Losing its parent takes the old content out of the layout at once, so the new one does
        // not share the space with it while the deletion waits.
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    // Both maps point into the old content; sourceSection() fills them again for the new one.
    m_keyRows.clear();
    m_statusLabels.clear();
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);

    auto* intro = new QGroupBox(QStringLiteral("Extra forecasts with your own free key"));
    auto* introColumn = new QVBoxLayout(intro);
    introColumn->addWidget(keysFootnote(
        QStringLiteral("Weather already works without any keys. Each key you add brings another forecast into the "
                       "blend and stays within that provider's free plan. Keys are kept in your keyring and sent "
                       "only to their own provider.")));
    if (m_copied) {
        auto* offer = new QWidget;
        offer->setObjectName(QStringLiteral("clipboardOffer"));
        auto* row = new QHBoxLayout(offer);
        row->setContentsMargins(0, 0, 0, 0);
        auto* icon = new QLabel;
        Symbols::showTinted(
            *icon, "doc.on.clipboard", QSizeF(16, 16), [] { return TextStyles::color(Tone::secondary); });
        row->addWidget(icon);
        row->addWidget(TextStyles::plainLabel(
            QStringLiteral("Use the copied key for %1?").arg(qstring(displayName(m_copied->source))), nullptr));
        row->addStretch(1);
        auto* use = new QPushButton(QStringLiteral("Use key"));
        use->setObjectName(QStringLiteral("useCopiedKey"));
        use->setDefault(true);
        connect(use, &QPushButton::clicked, this, &WeatherKeysSettings::useCopiedKey);
        auto* notNow = new QPushButton(QStringLiteral("Not now"));
        notNow->setObjectName(QStringLiteral("notNow"));
        connect(notNow, &QPushButton::clicked, this, &WeatherKeysSettings::dismissCopiedKey);
        row->addWidget(use);
        row->addWidget(notNow);
        introColumn->addWidget(offer);
    }
    column->addWidget(intro);
    for (const auto source : KeyedWeather::sources())
        column->addWidget(sourceSection(source));
    column->addStretch(1);
    layout()->addWidget(m_content);
    // The test buttons are made without text or state and get both here, once all rows are
    // registered.
    updateTestButtons();
    if (focusedName.isEmpty())
        return;
    // Nothing is found when the control is gone, as with a key field whose key has just been
    // saved; the focus is then not restored.
    if (auto* again = m_content->findChild<QWidget*>(focusedName)) {
        // With this reason a line edit keeps its selection as it is, whereas focus by Tab would
        // select the whole text.
        again->setFocus(Qt::OtherFocusReason);
        if (auto* field = qobject_cast<QLineEdit*>(again)) {
            // One or the other, as setting the cursor position clears a selection. With characters
            // 2 to 4 selected, start 2 and length 3 are restored.
            if (selectionStart >= 0 && selectionLength > 0)
                field->setSelection(selectionStart, selectionLength);
            else if (cursor >= 0)
                field->setCursorPosition(cursor);
        }
    }
}

// Makes one source's box: a saved key can only be removed, otherwise there is a field with its
// test and sign-up buttons. It is returned without a parent, for rebuild() to place, and its label
// and key row are registered for later updates in place.
QWidget* WeatherKeysSettings::sourceSection(WeatherSource source)
{
    auto* section = new QGroupBox(qstring(displayName(source)));
    section->setEnabled(m_savedKnown);
    auto* column = new QVBoxLayout(section);
    auto* statusRow = new QFormLayout;
    auto* value = TextStyles::plainLabel(statusValue(source), nullptr);
    value->setObjectName(nameFor("status", source));
    m_statusLabels[source] = value;
    statusRow->addRow(QStringLiteral("Status"), value);
    column->addLayout(statusRow);
    column->addWidget(keysFootnote(QString::fromStdString(KeyedWeather::freePlanText(source))));

    if (m_saved.contains(source)) {
        auto* remove = new QPushButton(QStringLiteral("Remove key"));
        remove->setObjectName(nameFor("removeKey", source));
        TextStyles::applyColor(*remove, [] { return textColor(SystemColor::red); });
        connect(remove, &QPushButton::clicked, this, [this, source] { removeKey(source); });
        column->addWidget(remove, 0, Qt::AlignLeft);
    } else {
        auto* row = new QHBoxLayout;
        auto* field = new QLineEdit;
        field->setObjectName(nameFor("keyField", source));
        field->setEchoMode(QLineEdit::Password);
        field->setPlaceholderText(QStringLiteral("Paste your key"));
        field->installEventFilter(this);
        const auto entered = m_entered.find(source);
        // Text typed before the rebuild comes back from m_entered. Setting it does not emit
        // textEdited, so the handler below runs for the user's edits only.
        field->setText(entered != m_entered.end() ? QString::fromStdString(entered->second) : QString());
        // No rebuild here: it would replace the field at every keystroke.
        connect(field, &QLineEdit::textEdited, this, [this, source](const QString& text) {
            m_entered[source] = text.toStdString();
            updateTestButtons();
        });
        auto* test = new QPushButton;
        test->setObjectName(nameFor("testAndSave", source));
        // In a dialog push buttons are auto-default, and Return could then press this one.
        test->setAutoDefault(false);
        connect(test, &QPushButton::clicked, this, [this, source] { testAndSave(source); });
        row->addWidget(field, 1);
        row->addWidget(test);
        column->addLayout(row);
        // Only sources without a saved key have an entry, so updateTestButtons() passes over the
        // others.
        m_keyRows[source] = { field, test };

        auto* signUp = new QPushButton(QStringLiteral("Get a free key"));
        signUp->setObjectName(nameFor("signUp", source));
        signUp->setFlat(true);
        signUp->setCursor(Qt::PointingHandCursor);
        TextStyles::applyColor(*signUp, SystemColor::blue);
        connect(signUp, &QPushButton::clicked, this, [this, source] { openSignUp(source); });
        column->addWidget(signUp, 0, Qt::AlignLeft);
    }
    if (const auto line = statusLine(source)) {
        auto* note = keysFootnote(*line);
        note->setObjectName(nameFor("statusLine", source));
        column->addWidget(note);
    }
    return section;
}

} // namespace tallyvane
