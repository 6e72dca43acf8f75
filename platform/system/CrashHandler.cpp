/*
 * Writes a crash report from a signal handler, then lets the signal end the process. install()
 * captures the UTC offset, loads the unwinder, sets an alternate stack and registers onCrash for
 * the five crash signals. setReportFolder() copies the folder into a static buffer and publishes
 * it through folderReady. On a crash, onCrash lets only the first thread through. writeReport
 * names the file after the local time computed from the stored offset, then writes the signal
 * details and a symbolized backtrace. The default action is then restored and the signal raised
 * again.
 */
#include "CrashHandler.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

// Everything the handler touches is prepared beforehand; inside it only
// async-signal-safe calls are made (no stdio, no allocation, no localtime).

namespace {

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t AltStackSize = 64 * 1024;
constexpr int MaxFrames = 64;
constexpr char NamePrefix[] = "/BrivanoClient_";
constexpr std::size_t NameRoom = 64; // prefix, time and extension after the folder

// Static, so the handler needs no allocation; it serves as the signal stack of the thread that
// called install().
alignas(16) char altStack[AltStackSize];
char reportFolder[PATH_MAX]; // read by the handler only while folderReady is set
std::atomic<bool> folderReady{false};
// Seconds east of UTC, refreshed by install() and setReportFolder(); it stays 0, plain UTC, if
// localtime_r fails.
std::atomic<long> utcOffsetSeconds{0};
std::atomic<bool> installed{false};
// Set by the first thread that enters the handler and never cleared, since the process ends after
// it.
std::atomic<bool> reporting{false};

static_assert(std::atomic<long>::is_always_lock_free, "the handler reads the offset without a lock");

// Fixed-size text built without allocation.
class Text
{
public:
    // Copies up to the buffer's last byte and always NUL-terminates; text that does not fit is
    // dropped, so a long name is cut rather than overrunning the buffer.
    void add(const char *s)
    {
        while (*s && m_size < sizeof(m_data) - 1)
            m_data[m_size++] = *s++;
        m_data[m_size] = '\0';
    }

    // Digits are gathered lowest first and emitted in reverse, padded with leading zeros up to
    // width: addDecimal(7, 2) gives "07", while addDecimal(123, 2) gives "123".
    void addDecimal(long long value, int width = 0)
    {
        if (value < 0) {
            add("-");
            value = -value;
        }
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value > 0);
        while (n < width)
            digits[n++] = '0';
        char out[2] = {0, 0};
        while (n > 0) {
            out[0] = digits[--n];
            add(out);
        }
    }

    // Always prints every nibble of the value, so on a 64-bit build 0x1f comes out as
    // "0x000000000000001f".
    void addHex(std::uintptr_t value)
    {
        char out[2 + 2 * sizeof(value) + 1];
        out[0] = '0';
        out[1] = 'x';
        for (std::size_t i = 0; i < 2 * sizeof(value); ++i)
            out[2 + i] = "0123456789abcdef"[(value >> (4 * (2 * sizeof(value) - 1 - i))) & 0xf];
        out[sizeof(out) - 1] = '\0';
        add(out);
    }

    const char *data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    // Room for the longest folder that setReportFolder() accepts, plus NameRoom for the file name
    // that follows it.
    char m_data[PATH_MAX + NameRoom] = {};
    std::size_t m_size = 0;
};

// Closes the descriptor when the report ends, early returns included.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

struct CivilTime
{
    long long year;
    int month, day, hour, minute, second;
};

// Local time from the clock and the offset taken outside the handler; the
// date conversion is plain arithmetic (days since 1970-01-01 to y-m-d).
CivilTime localTimeNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long t = static_cast<long long>(now.tv_sec) + utcOffsetSeconds.load();
    // secs is kept in 0..86399: t = -1 gives days 0 and secs -1, which is corrected to days -1 and
    // secs 86399, i.e. 23:59:59 of the day before.
    long long days = t / 86400;
    long long secs = t % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Traced for t = 0: z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, which gives day 1,
    // month 1 and year 369 + 1600 + 1 = 1970.
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    CivilTime c{};
    c.day = int(doy - (153 * mp + 2) / 5 + 1);
    c.month = int(mp < 10 ? mp + 3 : mp - 9);
    c.year = yoe + era * 400 + (c.month <= 2 ? 1 : 0);
    c.hour = int(secs / 3600);
    c.minute = int(secs / 60 % 60);
    c.second = int(secs % 60);
    return c;
}

// The separator is "-" in the file name and ":" inside the report; the year is padded to four
// digits, the other fields to two.
void addTime(Text &text, const CivilTime &c, const char *timeSeparator)
{
    text.addDecimal(c.year, 4);
    text.add("-");
    text.addDecimal(c.month, 2);
    text.add("-");
    text.addDecimal(c.day, 2);
    text.add(" ");
    text.addDecimal(c.hour, 2);
    text.add(timeSeparator);
    text.addDecimal(c.minute, 2);
    text.add(timeSeparator);
    text.addDecimal(c.second, 2);
}

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "unknown";
    }
}

// Keeps writing after partial writes and retries when a write is interrupted; any other error, or
// a write of zero bytes, ends it silently.
void writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= std::size_t(n);
    }
}

// Nothing is written until a folder is set; the acquire load pairs with the release store in
// setReportFolder, so the folder text is complete once the flag is seen.
void writeReport(int sig, const siginfo_t *info)
{
    if (!folderReady.load(std::memory_order_acquire))
        return;
    const CivilTime when = localTimeNow();

    Text name;
    name.add(reportFolder);
    name.add(NamePrefix);
    addTime(name, when, "-");
    name.add(".dmp");
    // Mode 0600 limits the report to the owner, and O_CLOEXEC keeps the descriptor out of child
    // processes.
    const Descriptor file(::open(name.data(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (file.get() < 0)
        return;

    Text head;
    head.add("BrivanoClient crash report\ntime: ");
    addTime(head, when, ":");
    head.add("\nsignal: ");
    head.addDecimal(sig);
    head.add(" (");
    head.add(signalName(sig));
    head.add(")\ncode: ");
    head.addDecimal(info->si_code);
    // A positive si_code means the kernel raised the signal for a fault and si_addr holds the
    // faulting address. Otherwise a process, possibly this one, sent it, and si_pid names the
    // sender. SIGABRT always takes that second branch.
    if (info->si_code > 0 && sig != SIGABRT) {
        head.add("\naddress: ");
        head.addHex(reinterpret_cast<std::uintptr_t>(info->si_addr));
    } else {
        head.add("\nsent by process: ");
        head.addDecimal(info->si_pid);
    }
    head.add("\nprocess: ");
    head.addDecimal(::getpid());
    head.add("\nthread: ");
    head.addDecimal(::gettid());
    head.add("\nbacktrace:\n");
    // The header is written before the backtrace, so it is on disk even if unwinding fails.
    writeAll(file.get(), head.data(), head.size());

    void *frames[MaxFrames];
    const int count = backtrace(frames, MaxFrames);
    // backtrace_symbols_fd writes the symbols straight to the file, without the allocation that
    // backtrace_symbols needs.
    backtrace_symbols_fd(frames, count, file.get());
}

void onCrash(int sig, siginfo_t *info, void *)
{
    // A second thread that crashes meanwhile waits for the first to end the
    // process, so the report is not cut short.
    if (reporting.exchange(true)) {
        for (;;)
            ::pause();
    }
    writeReport(sig, info);

    // The default action replaces this handler, so the raised signal ends the process instead of
    // entering onCrash again.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    // Still blocked here; delivered with the default action once the handler
    // returns (a fault would also recur on the faulting instruction).
    raise(sig);
}

// tm_gmtoff is the offset for this moment only; a later change of daylight saving is picked up
// only by the next setReportFolder().
void captureUtcOffset()
{
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local))
        utcOffsetSeconds.store(local.tm_gmtoff);
}

} // namespace

void CrashHandler::install()
{
    // A second call returns at once, so the stack and the handlers are set up only once.
    if (installed.exchange(true))
        return;
    captureUtcOffset();

    // The first backtrace() loads the unwinder, which allocates: do it now.
    void *frame = nullptr;
    backtrace(&frame, 1);

    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = sizeof(altStack);
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // While the handler runs, all five crash signals are blocked in that thread, so a second one,
    // such as SIGABRT, waits instead of interrupting the report.
    sigemptyset(&action.sa_mask);
    for (int sig : CrashSignals)
        sigaddset(&action.sa_mask, sig);
    for (int sig : CrashSignals)
        sigaction(sig, &action, nullptr);
}

void CrashHandler::setReportFolder(const QString &folder)
{
    // Cleared first, so a crash during the copy writes nothing rather than reading a half-written
    // path.
    folderReady.store(false, std::memory_order_release);
    const QByteArray path = QFile::encodeName(folder);
    // An empty or too long path is rejected and leaves the flag cleared; the folder must leave
    // NameRoom bytes in the buffer for the prefix, the time and the extension.
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof(reportFolder) - NameRoom)
        return;
    std::memcpy(reportFolder, path.constData(), std::size_t(path.size()));
    reportFolder[path.size()] = '\0';
    captureUtcOffset();
    folderReady.store(true, std::memory_order_release);
}
