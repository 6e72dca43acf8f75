// Without libFuzzer: runs a harness once on every file of the folders and
// files named, so the seeds and the inputs of past faults are a test. As
// with libFuzzer, -timeout=N fails the run when one input takes more than
// N seconds.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

// The input under way, for the alarm's message.
char current[4096];

void timedOut(int)
{
    static const char what[] = "timeout: an input took longer than -timeout allows: ";
    ssize_t ignored = write(STDERR_FILENO, what, sizeof what - 1);
    ignored = write(STDERR_FILENO, current, strlen(current));
    ignored = write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    _exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    unsigned timeoutSeconds = 0;
    QStringList paths;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QFile::decodeName(argv[i]);
        if (arg.startsWith(QLatin1String("-timeout=")))
            timeoutSeconds = arg.mid(9).toUInt();
        else
            paths << arg;
    }
    std::signal(SIGALRM, timedOut);
    int runs = 0;
    for (const QString &path : qAsConst(paths)) {
        QStringList files;
        if (QFileInfo(path).isDir()) {
            for (const QString &name : QDir(path).entryList(QDir::Files, QDir::Name))
                files << QDir(path).filePath(name);
        } else if (QFileInfo::exists(path)) {
            files << path;
        }
        for (const QString &name : files) {
            QFile file(name);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            qstrncpy(current, QFile::encodeName(name).constData(), sizeof current);
            alarm(timeoutSeconds);
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
            alarm(0);
            ++runs;
        }
    }
    std::printf("%d inputs\n", runs);
    return runs > 0 ? 0 : 1;
}
