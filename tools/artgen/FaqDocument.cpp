/*
 * Builds the user FAQ as HTML from a fixed table of question and answer pairs and prints it to an
 * A4 PDF through QTextDocument. write registers the rendered icon as an image resource under the
 * name the HTML's img tag refers to, then sets the HTML and prints. html numbers the entries in
 * table order, escaping each question and inserting each answer as markup.
 */
#include "FaqDocument.h"

#include "BrandArt.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

namespace {

// A question is plain text. An answer is an HTML fragment and may carry inline tags such as <b>.
// Both are UTF-8.
struct Entry
{
    const char *question;
    const char *answer;
};

// Entries are numbered in the order they appear here.
const Entry kEntries[] = {
    {"What does Castwell do?",
     "Castwell sends the picture and the sound of this computer to a large-screen receiver "
     "(a television or an interactive flat panel running the receiving application) on the "
     "same local network. You can share the whole screen, an extended screen, or a single "
     "application window."},
    {"The window says \"No devices\". What can I do?",
     "Make sure this computer is connected to the receiver's hotspot, or to the same network "
     "as the receiver, and that the receiving application is open on the large screen. Then "
     "press <b>Refresh</b>. Castwell searches again and lists every receiver that answers. "
     "Firewalls that block UDP broadcasts on the local network also hide receivers."},
    {"The receiver asks for a password.",
     "Some receivers show a 6-digit password on the large screen. Type the digits when "
     "Castwell asks for them; the check starts as soon as the sixth digit is entered. If "
     "\"Password error!\" appears, correct the digits with Backspace and type them again."},
    {"How do I start and stop casting?",
     "Press <b>Connect</b> next to the receiver. When the connection stands, choose what to "
     "share: <b>Full Screen</b>, <b>Extend display</b> (a second, virtual screen that only the "
     "receiver shows) or <b>Select application window</b>, then press <b>Start mirror</b>. "
     "Castwell minimises itself while casting. Press <b>Stop mirror</b> to end the cast, or "
     "<b>Disconnect</b> to leave the receiver."},
    {"Which options can I change?",
     "While connected, the menu button in the title bar opens the options: <b>Display mode</b> "
     "(fill the receiver's screen or keep the picture's ratio), the stream mode (optimise for "
     "speed or for quality), the cast content (send the sound, show the cursor), "
     "<b>Touch enable</b> (let touches on the large screen control this computer) and "
     "<b>TV mirror</b>. Changes apply to the next cast."},
    {"What is the TV mirror?",
     "The TV mirror shows the receiver's own screen in a window on this computer. Click or drag "
     "on the picture to touch the large screen; the side toolbar offers the receiver's Back and "
     "Home keys. A running screen cast is stopped first."},
    {"There is no sound on the large screen.",
     "Check that <b>Sound</b> is ticked in the cast-content options and that the receiver's "
     "volume is up. Sound is sent together with the picture of a screen cast."},
    {"The picture is slow or blurred.",
     "Casting works best over a strong wireless signal or a cable. Choose "
     "<b>Optimize speed</b> for smoother motion or <b>Optimize quality</b> for sharper text, "
     "and close programs that load the network heavily."},
    {"Where is Castwell when I close its window?",
     "Hiding the window keeps Castwell running in the system tray. Use the tray icon's menu to "
     "open it again or to exit; the close button in the title bar ends the program."},
    {"How do I report a problem?",
     "Open <b>Help</b> and choose <b>Feedback</b>. Describe the problem, add your contact "
     "details and press <b>Submit</b>; the application log is sent along to help us find the "
     "cause. If sending fails, <b>Save log</b> opens the folder that holds the log file."},
};

} // namespace

QString FaqDocument::html()
{
    // A two-cell header: the icon in a 72-wide cell and the title beside it. The img source names
    // the resource that write registers, so the html output shown on its own has no image to load.
    QString body = QStringLiteral(
        "<table width='100%' cellspacing='0' cellpadding='0'><tr>"
        "<td width='72'><img src='castwell-icon' width='56' height='56'></td>"
        "<td valign='middle'><span style='font-size:24pt; font-weight:bold; color:#20242F;'>"
        "Castwell</span><br><span style='font-size:13pt; color:#1B89CA;'>"
        "Frequently asked questions</span></td></tr></table>"
        "<hr>");
    int number = 1;
    for (const Entry &entry : kEntries) {
        // The chained arg calls fill %1 with the number and then fill %2 and %3 in a single pass.
        // A percent sequence inside a question or answer is therefore never substituted again.
        // Questions are escaped, but answers go in unescaped so their tags render, which means
        // each answer must be a valid HTML fragment.
        body += QStringLiteral("<h3 style='color:#0F7DBE; margin-top:14px;'>%1. %2</h3>"
                               "<p style='color:#333333; line-height:130%;'>%3</p>")
                    .arg(number++)
                    .arg(QString::fromUtf8(entry.question).toHtmlEscaped(),
                         QString::fromUtf8(entry.answer));
    }
    // Sets the default font and size for the whole document. The headings and paragraphs in body
    // override colours and sizes inline.
    return QStringLiteral("<html><body style='font-family:\"DejaVu Sans\"; font-size:11pt;'>")
           + body + QStringLiteral("</body></html>");
}

bool FaqDocument::write(const QString &path)
{
    QPdfWriter writer(path);
    writer.setTitle(QStringLiteral("Castwell FAQ"));
    writer.setCreator(QStringLiteral("Castwell"));
    // 300 dpi sets how finely the laid-out text is rasterised into the PDF's coordinates. The 18
    // mm margins apply to every page.
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));

    QTextDocument document;
    // The icon is registered before the HTML is set, so the img tag resolves to this picture
    // rather than to a file.
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("castwell-icon")),
                         BrandArt::icon());
    document.setHtml(html());
    document.print(&writer);
    // print returns no result, so success is judged by the file at path having a non-zero size. A
    // missing file also reads as size 0.
    return QFile(path).size() > 0;
}
