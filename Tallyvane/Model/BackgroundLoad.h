#pragma once

#include <future>
#include <optional>
#include <utility>

namespace tallyvane {

// A store's files read and decoded on a thread of their own, begun as the store is made: megabytes
// of them would hold up the program's start. The store takes the value in at the first use of
// what the files fill (a read, a publish, a save), which waits for the thread when it has not
// ended; a save can then never write the empty state over the stored one. Destroying a load still
// under way waits for it (the thread holds no reference to the store). Main thread only.
template <class T> class BackgroundLoad {
public:
    BackgroundLoad() = default;
    // `load` runs on the new thread: it captures copies only, and gives no value when nothing
    // loaded (a missing file, or one set aside).
    template <class Load>
    explicit BackgroundLoad(Load load)
        : m_loading(std::async(std::launch::async, std::move(load)))
    {
    }

    // Whether a load was begun and is not yet taken in.
    bool pending() const { return m_loading.valid(); }
    // What the load gave, once; none afterwards. Waits for the thread; rethrows what it threw.
    std::optional<T> take()
    {
        if (!m_loading.valid())
            return std::nullopt;
        return m_loading.get();
    }
    // Moves what the load gave into `kept`, once; leaves it as it is when the load gave nothing.
    void takeInto(T& kept)
    {
        if (auto loaded = take())
            kept = std::move(*loaded);
    }

private:
    std::future<std::optional<T>> m_loading;
};

} // namespace tallyvane
