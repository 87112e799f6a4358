#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "ModelsCore/InstalledTools.h"
#include "Tallyvane/Settings/Setup/CodexSignIn.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tallyvane {

class AppModel;

// The AI-tools page of the setup assistant: Models collection on, the Claude Code status line, the
// program's own Claude sign-in, and the Codex tool's own browser sign-in. Everything but the Codex
// sign-in it started acts on the central model at once. Main thread only.
class ModelsStep : public QWidget {
    Q_OBJECT
public:
    // What the step looks up on this computer each time it draws.
    static bool openInBrowser(const std::string& page);
    struct Probes {
        std::function<std::optional<std::filesystem::path>(InstalledTools::Tool)> locate;
        std::function<bool()> codexSignedIn;
        std::function<bool()> statusLineInstalled;
        // Hands a page to the desktop's browser; false where none took it.
        std::function<bool(const std::string&)> openPage = &openInBrowser;
        // The real ones: the user's home, CodexUsage's credentials, Claude Code's settings.
        static Probes system();
    };
    static constexpr int kPollMs = 2000;

    ModelsStep(AppModel& model, Probes probes = Probes::system(), QWidget* parent = nullptr);
    ~ModelsStep() override;

    bool codexSigningIn() const { return m_codexSignIn != nullptr; }
    const std::optional<std::string>& codexMessage() const { return m_codexMessage; }
    const QTimer& poll() const { return m_poll; }

    void startCodexSignIn();
    void cancelCodexSignIn();
    // One tick of the poll: a sign-in made in the browser ends the login.
    void pollTick();

private:
    void codexSignInEnded(CodexSignIn* process);
    void signedIn();
    void rebuild();
    QWidget* claudeCard();
    QWidget* codexCard();
    QHBoxLayout* ownSessionRow(QWidget* card, bool ownSession);
    QHBoxLayout* codexSignInRow(QWidget* card);
    // The link to a tool's install page, and the note (hidden until needed) that says when no
    // browser opened it, with the address to copy.
    void addInstallLink(const QString& title, const char* page, QWidget* card, QVBoxLayout* content);

    AppModel& m_model;
    Probes m_probes;
    QTimer m_poll;
    QPointer<CodexSignIn> m_codexSignIn;
    std::optional<std::string> m_codexMessage;
    QVBoxLayout* m_cards;
};

} // namespace tallyvane
