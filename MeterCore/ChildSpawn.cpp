/*
 * Creates pipes and starts a child process with posix_spawn. The caller makes the pipes first with
 * makePipe and passes them to spawn, which builds the argument and environment lists, records what
 * the child must do with its descriptors, and then launches it. Failures along the way end in the
 * same exception, so a caller has one case to handle.
 */
#include "MeterCore/ChildSpawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include "MeterCore/MeterError.h"

namespace tallyvane::ChildSpawn {

namespace {

MeterError launchFailure()
{
    return MeterError::unavailable("Could not start the bundled component.");
}

// Texts for exec: each NUL-terminated, with the null-terminated pointer list exec takes.
class ExecTexts {
public:
    // A text with a NUL byte inside would reach the tool cut short, so the launch is refused.
    void add(std::string text)
    {
        if (text.find('\0') != std::string::npos)
            throw launchFailure();
        m_texts.push_back(std::move(text));
    }
    // The pointers lead into m_texts and are rebuilt on each call, because a growing vector may
    // move its strings, and short strings keep their characters inside the object. Call this after
    // the last add(), and keep the object alive while the list is in use.
    char* const* pointers()
    {
        m_pointers.clear();
        for (auto& text : m_texts)
            m_pointers.push_back(text.data());
        m_pointers.push_back(nullptr);
        return m_pointers.data();
    }

private:
    std::vector<std::string> m_texts;
    std::vector<char*> m_pointers;
};

ExecTexts argumentTexts(const std::filesystem::path& executable, const std::vector<std::string>& arguments)
{
    ExecTexts texts;
    texts.add(executable.native());
    for (const auto& argument : arguments)
        texts.add(argument);
    return texts;
}

// None when the child inherits this process's environment.
std::optional<ExecTexts> environmentTexts(const std::optional<std::map<std::string, std::string>>& environment)
{
    if (!environment)
        return std::nullopt;
    // An empty map yields a list holding only the final null, so the child gets an empty
    // environment; that differs from no map, which inherits.
    ExecTexts texts;
    for (const auto& [name, value] : *environment) {
        // A name holding "=" would set another variable than the one named.
        if (name.empty() || name.find('=') != std::string::npos)
            throw launchFailure();
        texts.add(name + "=" + value);
    }
    return texts;
}

// Replaces a descriptor numbered 0 to 2 by a duplicate numbered 3 or higher. If duplication fails,
// the end becomes -1, which makePipe checks for afterwards.
void liftAboveStandardStreams(FileDescriptor& end)
{
    if (end.get() >= 0 && end.get() <= STDERR_FILENO)
        end.reset(::fcntl(end.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

// Ties the two spawn objects to a scope, so they are destroyed on a throw as well as on a normal
// return. Copying is barred because two copies would destroy the same objects.
class SpawnSetup {
public:
    SpawnSetup()
    {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

} // namespace

Pipe makePipe(KeptEnd kept)
{
    int ends[2];
    // Close-on-exec is set as the pipe is created; setting it later would leave a moment in which
    // another thread's child could inherit the ends.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw launchFailure();
    Pipe pipe { FileDescriptor(ends[0]), FileDescriptor(ends[1]) };
    liftAboveStandardStreams(pipe.reading);
    liftAboveStandardStreams(pipe.writing);
    // Chosen only after lifting, as the numbers may have changed. Each end of a pipe has its own
    // status flags, so the child's end stays blocking, as ordinary tools expect.
    const int keptEnd = kept == KeptEnd::reading ? pipe.reading.get() : pipe.writing.get();
    if (pipe.reading.get() < 0 || pipe.writing.get() < 0 || ::fcntl(keptEnd, F_SETFL, O_NONBLOCK) != 0)
        throw launchFailure();
    return pipe;
}

pid_t spawn(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
    const std::optional<std::map<std::string, std::string>>& environment,
    const std::optional<std::filesystem::path>& cwd, const Pipe* input, const Pipe& output, const Pipe& errors)
{
    // The child changes directory before it executes the file, so a relative path would be looked
    // up from cwd and not from this process's directory.
    if (!executable.is_absolute())
        throw launchFailure();
    // Both lists must outlive the posix_spawn call, which reads through their pointers.
    auto argumentList = argumentTexts(executable, arguments);
    auto environmentList = environmentTexts(environment);
    SpawnSetup setup;
    sigset_t noSignals;
    sigset_t allSignals;
    ::sigemptyset(&noSignals);
    ::sigfillset(&allSignals);
    const bool inputReady = input
        ? ::posix_spawn_file_actions_adddup2(&setup.actions, input->reading.get(), STDIN_FILENO) == 0
        : ::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0;
    // The child performs the file actions in the order they are added. The duplications must come
    // before the closing step, which closes the pipe ends they copy from; the copies on 0, 1 and 2
    // do not inherit close-on-exec. The chain stops at the first action that cannot be recorded.
    const bool prepared = inputReady
        && ::posix_spawn_file_actions_adddup2(&setup.actions, output.writing.get(), STDOUT_FILENO) == 0
        && ::posix_spawn_file_actions_adddup2(&setup.actions, errors.writing.get(), STDERR_FILENO) == 0
        // Nothing this process opened without close-on-exec reaches the tool.
        && ::posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1) == 0
        && (!cwd || ::posix_spawn_file_actions_addchdir_np(&setup.actions, cwd->c_str()) == 0)
        // Its own process group, so the tool and all it starts can be signalled together; neither
        // this thread's signal mask nor the signals this process ignores carry over.
        && ::posix_spawnattr_setflags(
               &setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)
            == 0
        && ::posix_spawnattr_setpgroup(&setup.attributes, 0) == 0
        && ::posix_spawnattr_setsigmask(&setup.attributes, &noSignals) == 0
        && ::posix_spawnattr_setsigdefault(&setup.attributes, &allSignals) == 0;
    pid_t child = 0;
    // posix_spawn returns an error number instead of setting errno, so any nonzero result is a
    // failure.
    if (!prepared
        || ::posix_spawn(&child, executable.c_str(), &setup.actions, &setup.attributes, argumentList.pointers(),
               environmentList ? environmentList->pointers() : environ)
            != 0)
        throw launchFailure();
    // Process group 0 in the attributes means a new group numbered like the child, so this pid
    // also serves as the group id for signals. The caller has to wait for the child.
    return child;
}

} // namespace tallyvane::ChildSpawn
