// A user's session with the real windows on an X server, against a simulated GigE camera in a
// network namespace of its own: the client runs in the bed's host namespace. It connects the
// camera from the device list, opens the dialogs of the menus, watches live video, zooms and
// pans, captures images, records, captures continuously, switches the language, changes an
// option, starts a tool, loses the camera when its link goes down and finds it again when the
// link returns, answers the bandwidth hint, exits, and starts again with its settings and
// layout. Screenshots of each step go to shots/ beside the test program.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDesktopWidget>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QWindow>
#include <QPalette>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QSettings>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "HangReport.h"
#include "LumoStartup.h"
#include "QCameraContainer.h"
#include "QCameraRef.h"
#include "QClassifiedFeaturesWidget.h"
#include "QDevListWidget.h"
#include "QDockWidgetEx.h"
#include "QFeaturesWidget.h"
#include "QFunction.h"
#include "QGeneralCfgWidget.h"
#include "QGetFeaturesThread.h"
#include "QHintAdjustDlg.h"
#include "QLocalCfg.h"
#include "QLumoCentralWindow.h"
#include "QLumoMainWindow.h"
#include "QLumoToolBar.h"
#include "QLumoToolProcess.h"
#include "QMessageLogMngWidget.h"
#include "QMessageLogWidget.h"
#include "QIntegerParamSetCtrl.h"
#include "QNetworkCfg.h"
#include "QOptionsWidget.h"
#include "QPushButtonExColor.h"
#include "QPreviewWidget.h"
#include "QRadioButtonEx.h"
#include "QRecordingCfg.h"
#include "QRenderWidget.h"
#include "QImageButton.h"
#include "QCheckBoxEx.h"
#include "QPrevStatusBar.h"
#include "QPrevTitleBar.h"
#include "QPropertyLineEdit.h"
#include "QStatusItemSelectWidget.h"
#include "QStatusLabel.h"
#include "QTreeWidgetEx.h"
#include "QTreeWidgetItemEx.h"
#include "QTurnLock.h"
#include "QtTestApp.h"
#include "SimCameraInBed.h"
#include "gigesim/Camera.h"
#include "gigesim/Description.h"
#include "netns/NetnsBed.h"
#include "netns/ThreadInNamespace.h"

namespace {

QString AppDir() { return QCoreApplication::applicationDirPath(); }
QString ShotsDir() { return AppDir() + "/shots"; }
QString OutDir() { return AppDir() + "/out"; }

bool WaitFor(const std::function<bool()>& cond, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeoutMs) return false;
        QTest::qWait(20);
    }
    return true;
}

// As on a first start: no settings files beside the program, no saved window layout.
void ForgetSettings() {
    for (const char* f : {"LocalConfig.ini", "LangConfig.ini"}) QFile::remove(AppDir() + "/" + f);
    QSettings("Software Inc.", "Icon Editor").clear();
}

void Shot(const QString& name) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(ShotsDir() + "/" + name + ".png");
}

// The dialog of a page list, each page once it has read what it shows (the Features dialog locks
// its list meanwhile): <name>-1 and on, in list order.
void ShotEachPage(QListWidget* list, const QString& name) {
    for (int row = 0; row < list->count(); ++row) {
        list->setCurrentRow(row);
        EXPECT_TRUE(WaitFor([&] { return list->isEnabled(); }, 10000)) << name.toStdString() << " " << row;
        QTest::qWait(50);  // laid out
        list->window()->grab().save(QString("%1/%2-%3.png").arg(ShotsDir(), name).arg(row + 1));
    }
}

// The shipped catalogs' texts: each English text with the Chinese texts it is given.
std::map<QString, QSet<QString>> CatalogTexts() {
    std::map<QString, QSet<QString>> texts;
    for (const char* name : {"lumo2_en.ts", "kit_zh_CN.ts"}) {
        QFile file(QString(LM_TRANSLATIONS_DIR "/") + name);
        if (!file.open(QIODevice::ReadOnly)) continue;
        QXmlStreamReader xml(&file);
        QString source;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == QLatin1String("source")) source = xml.readElementText().trimmed();
            else if (xml.name() == QLatin1String("translation")) texts[source].insert(xml.readElementText().trimmed());
        }
    }
    return texts;
}

// Where an object sits: its class and those of its parents, outermost first.
std::string Where(const QObject* o) {
    QStringList chain;
    for (; o; o = o->parent()) chain.prepend(o->metaObject()->className());
    return chain.join(" > ").toStdString();
}

// Whether a text of the object is the window's own and on show. Left out: closed dialogs and
// toasts, widgets hidden with a stale text, the texts of the log's rows (a message and its level
// stay in the language they were written in; the captions and the menu do not) and the feature
// tree's value editors (the camera's entries; its Boolean editors are taken on their own).
bool OwnShownText(QObject* o, const QString& what) {
    if (o->inherits("QMessageLogWidget") && what == "toolTip") return false;  // the message
    for (QObject* p = o; p; p = p->parent()) {
        if (p->inherits("QPropertyComboBox")) return false;
        if (p->inherits("QMessageLogWidget") && o->inherits("QElidedLabel")) return false;
    }
    auto* w = qobject_cast<QWidget*>(o);
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (qobject_cast<QMenu*>(p)) return true;  // menus are shown on demand
        if (p->isHidden() && (p == w || p->isWindow())) return false;
    }
    return true;
}

// A rich text as the user reads it.
QString PlainText(const QString& text) {
    return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

// Every text a user can read in the client's windows, by object and property.
using Texts = std::map<std::pair<QPointer<QObject>, QString>, QString>;
Texts WindowTexts() {
    Texts texts;
    auto keep = [&](QObject* o, const QString& what, const QString& text) {
        if (!PlainText(text).trimmed().isEmpty()) texts[{QPointer<QObject>(o), what}] = PlainText(text).trimmed();
    };
    auto put = [&](QObject* o, const QString& what, const QString& text) {
        if (OwnShownText(o, what)) keep(o, what, text);
    };
    for (QWidget* top : QApplication::topLevelWidgets()) {
        QList<QObject*> objects = top->findChildren<QObject*>();
        objects.prepend(top);
        for (QObject* o : objects) {
            if (auto* w = qobject_cast<QWidget*>(o)) {
                put(o, "windowTitle", w->windowTitle());
                put(o, "toolTip", w->toolTip());
            }
            if (auto* l = qobject_cast<QLabel*>(o)) put(o, "text", l->text());
            if (auto* b = qobject_cast<QAbstractButton*>(o)) put(o, "text", b->text());
            if (auto* g = qobject_cast<QGroupBox*>(o)) put(o, "title", g->title());
            if (auto* m = qobject_cast<QMenu*>(o)) put(o, "title", m->title());
            if (auto* a = qobject_cast<QAction*>(o)) {
                put(o, "text", a->text());
                put(o, "toolTip", a->toolTip());
            }
            if (auto* e = qobject_cast<QLineEdit*>(o); e && e->echoMode() == QLineEdit::Normal) {
                put(o, "text", e->text());
                put(o, "placeholderText", e->placeholderText());
            }
            if (auto* e = qobject_cast<QTextEdit*>(o)) put(o, "text", e->toPlainText());
            if (auto* c = qobject_cast<QComboBox*>(o))
                for (int i = 0; i < c->count(); ++i) put(o, QString("item %1").arg(i), c->itemText(i));
            if (auto* t = qobject_cast<QTabBar*>(o))
                for (int i = 0; i < t->count(); ++i) {
                    put(o, QString("tab %1").arg(i), t->tabText(i));
                    put(o, QString("tab %1 toolTip").arg(i), t->tabToolTip(i));
                }
            if (auto* v = qobject_cast<QAbstractItemView*>(o); v && v->model() && !qobject_cast<QHeaderView*>(v)) {
                const QAbstractItemModel* model = v->model();
                for (int i = 0; i < model->columnCount(); ++i)
                    put(o, QString("header %1").arg(i), model->headerData(i, Qt::Horizontal).toString());
                // Every row that is not hidden, by its path of rows.
                auto* tree = qobject_cast<QTreeView*>(v);
                std::function<void(const QModelIndex&, const QString&)> rows = [&](const QModelIndex& parent,
                                                                                    const QString& path) {
                    for (int r = 0; r < model->rowCount(parent); ++r) {
                        if (tree && tree->isRowHidden(r, parent)) continue;
                        const QString at = QString("%1/%2").arg(path).arg(r);
                        for (int c = 0; c < model->columnCount(parent); ++c) {
                            const QModelIndex index = model->index(r, c, parent);
                            put(o, QString("item %1:%2").arg(at).arg(c), index.data(Qt::DisplayRole).toString());
                            put(o, QString("item %1:%2 toolTip").arg(at).arg(c),
                                index.data(Qt::ToolTipRole).toString());
                        }
                        rows(model->index(r, 0, parent), at);
                    }
                };
                rows(QModelIndex(), QString());
            }
            // The feature tree's Boolean editors show the client's own two words.
            if (auto* f = qobject_cast<QFeaturesWidget*>(o); f && f->FeatureTree())
                for (const auto* items : {&f->FeatureItems(), &f->FavoriteItems()})
                    for (auto it = items->begin(); it != items->end(); ++it) {
                        QDomElement element;
                        auto* editor = qobject_cast<QComboBox*>(f->FeatureTree()->itemWidget(it.value(), 1));
                        if (!editor || it.value()->isHidden() || !f->GetDomElementNode(it.key(), element) ||
                            element.tagName() != "Boolean")
                            continue;
                        for (int i = 0; i < editor->count(); ++i)
                            keep(editor, QString("item %1").arg(i), editor->itemText(i));
                    }
        }
    }
    return texts;
}

// The texts of a camera's description (names, display names, descriptions, entries): shown as
// the camera gives them, in no language of the client's.
QSet<QString> CameraTexts(long id) {
    QSet<QString> texts;
    QCameraRef camera(id);
    if (!camera) return texts;
    QDomDocument doc;
    camera->GetXMLDomDocument(doc);
    std::function<void(const QDomNode&)> walk = [&](const QDomNode& node) {
        if (node.isText()) texts.insert(node.nodeValue().trimmed());
        if (node.isElement()) texts.insert(node.toElement().attribute("Name"));
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) walk(child);
    };
    walk(doc.documentElement());
    texts.remove(QString());
    return texts;
}

bool HasChinese(const QString& text) {
    for (QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x3000 && u <= 0x303f) || (u >= 0x3400 && u <= 0x9fff) || (u >= 0xff00 && u <= 0xffef)) return true;
    }
    return false;
}

// The catalogs' English texts that have a Chinese text of their own. A text shown in Chinese
// that is one of them, fills in one of their forms ("Locate: %1, %2") or starts with one of
// their captions ("Min:", "AcquisitionRate:") was left in English.
class EnglishTexts {
public:
    explicit EnglishTexts(const std::map<QString, QSet<QString>>& catalog) {
        for (const auto& [source, translations] : catalog) {
            const bool same = translations.size() == 1 && translations.contains(source);
            if (source.isEmpty() || translations.isEmpty() || same) continue;
            if (!source.contains(QRegularExpression("%\\d"))) {
                exact_.insert(source);
                if (source.endsWith(':')) captions_ << source;
                continue;
            }
            // A form needs words of its own: "%1 * %2" says nothing about a language.
            QString words = source;
            if (words.remove(QRegularExpression("%\\d|[^A-Za-z]")).size() < 3) continue;
            QStringList parts = source.split(QRegularExpression("%\\d"));
            for (QString& part : parts) part = QRegularExpression::escape(part);
            forms_ << QRegularExpression("^" + parts.join(".*") + "$", QRegularExpression::DotMatchesEverythingOption);
        }
    }
    std::size_t size() const { return exact_.size(); }
    bool Contains(const QString& text) const {
        if (exact_.contains(text)) return true;
        for (const QString& caption : captions_)
            if (text.startsWith(caption)) return true;
        for (const QRegularExpression& form : forms_)
            if (form.match(text).hasMatch()) return true;
        return false;
    }

private:
    QSet<QString> exact_;
    QStringList captions_;
    QList<QRegularExpression> forms_;
};

// The shown texts, whole or by line, that are in the other language than the one chosen:
// Chinese characters in English, the catalogs' English texts in Chinese. The camera's own texts
// are its own; the feature tree's names are the camera's.
QStringList OtherLanguage(const Texts& texts, bool bChinese, const EnglishTexts& english, const QSet<QString>& camera) {
    QStringList found;
    for (const auto& [key, text] : texts) {
        if (!key.first) continue;
        QStringList parts = {text};
        const QStringList lines = text.split(QRegularExpression("[\\r\\n\\x{2028}\\x{2029}]"), Qt::SkipEmptyParts);
        if (lines.size() > 1) parts += lines;
        for (QString part : parts) {
            part = part.trimmed();
            if (part.isEmpty() || camera.contains(part)) continue;
            if (bChinese ? english.Contains(part) : HasChinese(part)) {
                found << QString("%1 %2: \"%3\"").arg(QString::fromStdString(Where(key.first)), key.second, part);
                break;
            }
        }
    }
    return found;
}

// Chooses an entry of a title-bar menu as a user does: a click on the menu's title, then on
// the entry in the menu that opens. What is given to follow runs at once after the click, before
// the event loop runs on.
void ChooseFromMenu(QLumoMainWindow* window, int nActionID, const std::function<void()>& then = {}) {
    QAction* action = window->GetAction(nActionID);
    ASSERT_NE(action, nullptr);
    QImageButton* title = nullptr;
    for (int i = 0; window->MenuButton(i); ++i)
        if (window->MenuButton(i)->menu() && window->MenuButton(i)->menu()->actions().contains(action))
            title = window->MenuButton(i);
    ASSERT_NE(title, nullptr) << "no menu holds entry " << nActionID;
    QMenu* menu = title->menu();
    bool chosen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (chosen || !menu->isVisible()) return;
        chosen = true;
        QTest::mouseMove(menu, menu->actionGeometry(action).center());
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
        if (then) then();
    });
    watch.start(50);
    QTest::qWait(250);  // a menu's title ignores clicks for 200 ms after one
    QTest::mouseClick(title, Qt::LeftButton);  // the menu runs until an entry is chosen
    EXPECT_TRUE(chosen && !menu->isVisible()) << "entry " << nActionID;
}

// Answers the modal dialogs a user would answer: file dialogs take the next queued name, the
// options dialog runs the test's step, every other dialog is read and confirmed.
class ModalDriver : public QObject {
public:
    ModalDriver() {
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        timer_.start(50);
    }
    QStringList files;
    QString filter;  // the type chosen with the next file, when not empty
    std::function<void(QOptionsWidget*)> onOptions;
    std::function<bool(QDialog*)> onDialog;  // answers a dialog itself when it returns true
    int optionsShown = 0;
    int fileDialogs = 0;  // file dialogs answered or cancelled
    bool closeByTitleBar = false;  // answer message boxes as their title bar's close button does
    bool paused = false;  // while a step of the test waits inside a dialog it answers itself
    QStringList seen;

    bool Saw(const QString& text) const { return Count(text) > 0; }
    int Count(const QString& text) const {
        int n = 0;
        for (const QString& s : seen)
            if (s.contains(text)) ++n;
        return n;
    }

private:
    void Tick() {
        if (paused) return;
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        if (auto* fd = qobject_cast<QFileDialog*>(w)) {
            // Answer once the dialog has settled (it fills in its proposal while loading the folder).
            if (dialog_ != fd) {
                dialog_ = fd;
                shown_.start();
                return;
            }
            if (shown_.elapsed() < 300) return;
            dialog_ = nullptr;
            ++fileDialogs;
            if (files.isEmpty()) {
                fd->reject();
                return;
            }
            const QString file = files.takeFirst();
            if (!filter.isEmpty()) fd->selectNameFilter(filter);
            filter.clear();
            fd->selectFile(file);
            if (auto* edit = fd->findChild<QLineEdit*>("fileNameEdit")) edit->setText(file);
            // Accepted from the event loop, not inside this tick: a question the dialog asks on
            // accepting is then answered like any other dialog instead of blocking the driver.
            QMetaObject::invokeMethod(fd, [fd] { static_cast<QDialog*>(fd)->accept(); }, Qt::QueuedConnection);
            return;
        }
        if (auto* od = qobject_cast<QOptionsWidget*>(w)) {
            ++optionsShown;
            auto step = std::move(onOptions);
            onOptions = nullptr;
            if (step)
                step(od);
            else
                od->reject();
            return;
        }
        if (auto* d = qobject_cast<QDialog*>(w)) {
            if (onDialog && onDialog(d)) return;

            QStringList texts;
            for (QLabel* l : d->findChildren<QLabel*>())
                if (!l->text().isEmpty()) texts << l->text();
            seen << QString("%1: %2").arg(w->metaObject()->className(), texts.join(" | "));
            // A question (replace a file?) is answered yes, as the user who chose it would.
            auto* box = qobject_cast<QMessageBox*>(d);
            if (!closeByTitleBar && box && box->button(QMessageBox::Yes))
                box->button(QMessageBox::Yes)->click();
            else
                d->done(closeByTitleBar ? 0 : 1);
        }
    }
    QTimer timer_;
    QPointer<QFileDialog> dialog_;
    QElapsedTimer shown_;
};

// The options dialog's pages, shot as <name>-1 to -4 (the Recording page with continuous
// capturing chosen, its longer form); the dialog is then cancelled.
void ShotOptions(ModalDriver& driver, QOptionsWidget* dialog, const QString& name) {
    driver.paused = true;
    dialog->RecordingPage()->CapturingRadio()->click();
    ShotEachPage(dialog->List(), name);
    driver.paused = false;
    dialog->reject();
}

struct Client {
    ~Client() {
        if (window) {
            window.reset();
            ClearLumo();
        }
    }
    std::unique_ptr<QLumoMainWindow> window;
    QLumoCentralWindow* central() const { return window->CentralWindow(); }
    QLumoToolBar* toolBar() const { return central()->ToolBar(); }
    QPreviewWidget* preview() const { return central()->RenderWidget()->Preview(); }

    bool Start() {
        InitializeCodec();
        if (!InitLumo()) return false;
        window = std::make_unique<QLumoMainWindow>(nullptr);
        if (!window->InitWidget()) return false;
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    // Closing asks "Exit the client?"; the driver confirms it. Then the windows go, then the singletons.
    void Exit() {
        window->close();
        window.reset();
        ClearLumo();
    }
    QTreeWidgetItem* CameraItem(const QString& serial = "SESSION1") const {
        QTreeWidget* tree = central()->DeviceList()->findChild<QTreeWidget*>();
        if (!tree) return nullptr;
        // Cameras sit under their transport's root, GigE ones under the host interface they answered on.
        std::function<QTreeWidgetItem*(QTreeWidgetItem*)> find = [&](QTreeWidgetItem* item) -> QTreeWidgetItem* {
            if (item->data(0, Qt::UserRole).toSize().width() == 5 && item->text(0).contains(serial)) return item;
            for (int i = 0; i < item->childCount(); ++i)
                if (QTreeWidgetItem* found = find(item->child(i))) return found;
            return nullptr;
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (QTreeWidgetItem* found = find(tree->topLevelItem(i))) return found;
        return nullptr;
    }
    // Waits until the device list shows what `listed` looks for, pressing its refresh after every
    // 3 s without it as a user does when a camera is missing: on a busy machine a simulated camera
    // can answer a detection pass after the pass has stopped listening. Nothing is refreshed once
    // it is listed, so no extra pass runs under the steps that follow.
    bool WaitListed(const std::function<bool()>& listed) {
        QElapsedTimer sinceRefresh;
        sinceRefresh.start();
        return WaitFor([&] {
            if (listed()) return true;
            if (sinceRefresh.elapsed() > 3000) {
                // What the device list's refresh button runs.
                EXPECT_TRUE(QMetaObject::invokeMethod(central()->DeviceList(), "OnBtnRefresh"));
                sinceRefresh.restart();
            }
            return false;
        }, 30000);
    }
    void Select(QTreeWidgetItem* item) const {
        QTreeWidget* tree = item->treeWidget();
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
    }
    void Open(QTreeWidgetItem* item) const {
        QTreeWidget* tree = item->treeWidget();
        tree->scrollToItem(item);
        // As the window system delivers one: press, release, double click, release.
        QWidget* viewport = tree->viewport();
        const QPoint p = tree->visualItemRect(item).center();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, p);
        QMouseEvent twice(QEvent::MouseButtonDblClick, p, viewport->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &twice);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, p);
    }
    void Click(int id) const {
        QAbstractButton* b = toolBar()->button(id);
        ASSERT_TRUE(b && b->isEnabled()) << "tool-bar button " << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    bool LogHas(const QString& text) const {
        for (const auto& r : central()->MessageLog()->Records())
            if (r.strMsg.contains(text)) return true;
        return false;
    }
};

bool Connected(long id) {
    QCameraRef camera(id);
    return camera && camera->IsConnect();
}

long Frames(long id) {
    QCameraRef camera(id);
    return camera && camera->IsHaveFrameData() ? camera->GetRecvFrameNum() : 0;
}

// Distinct grey values in an image: a live test pattern has many, a blank window one.
int DistinctValues(const QImage& shown) {
    const QImage img = shown.convertToFormat(QImage::Format_Grayscale8);
    std::set<int> values;
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7) values.insert(qGray(img.pixel(x, y)));
    return int(values.size());
}
// ... in the render window.
int DistinctValues(QWidget* renderWindow) {
    return DistinctValues(QGuiApplication::primaryScreen()->grabWindow(renderWindow->winId()).toImage());
}
// ... on the screen where a widget lies (whatever windows cover it).
int DistinctValuesOnScreen(QWidget* w) {
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return DistinctValues(QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage());
}

// An image's format and size as an independent reader sees them, or why it could not tell.
std::string Identify(const QString& path) {
    QProcess p;
    p.start("identify", {"-format", "%m %w %h", path});
    if (!p.waitForFinished(60000)) return "identify did not run to its end: " + p.errorString().toStdString();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "identify failed: " + QString::fromLocal8Bit(p.readAllStandardError()).trimmed().toStdString();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed().toStdString();
}

// The arguments a process was started with.
// A process's arguments once it runs its program: /proc shows none while the kernel is still
// starting it.
QStringList Arguments(qint64 pid) {
    QStringList args;
    WaitFor([&] {
        QFile file(QString("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly)) {
            args = QStringList{"?"};
            return true;
        }
        args.clear();
        for (const QByteArray& arg : file.readAll().split('\0')) args << QString::fromLocal8Bit(arg);
        args.removeAll(QString());
        return !args.isEmpty();
    }, 5000);
    if (!args.isEmpty()) args.removeFirst();
    return args;
}

void DragTo(QWidget* w, QPoint p) {
    QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// Drags the separator between the left docks and the live-view pane by dx pixels, as a user does.
void DragDockSeparator(Client& client, int dx) {
    // A dialog the driver has not answered yet (the link-speed hint after connecting) takes the mouse.
    WaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000);
    if (!client.window->isActiveWindow()) {  // no window manager gives it back after a dialog
        client.window->activateWindow();
        (void)QTest::qWaitForWindowActive(client.window.get(), 2000);
    }
    QLumoCentralWindow* central = client.central();
    // The dock in front of the left tab group; the others lie outside the window.
    int docksRight = 0;
    for (int i : {0, 1, 2}) docksRight = std::max(docksRight, central->Dock(i)->geometry().right());
    const int separatorX = (docksRight + central->centralWidget()->geometry().left()) / 2;
    const QPoint grip(separatorX, central->centralWidget()->geometry().center().y());
    QWindow* window = client.window->windowHandle();
    const QPoint from = client.window->mapFromGlobal(central->mapToGlobal(grip));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 15; ++step) QTest::mouseMove(window, from + QPoint(dx * step / 15, 0));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + QPoint(dx, 0));
    QTest::qWait(200);
}

TEST(ShellSession, UserSessionAgainstSimulatedCamera) {
    std::string why;
    if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    lm::netns::NetnsBed bed({2, 1500});
    ASSERT_TRUE(bed.ok()) << bed.error();
    lm::gigesim::CameraOptions options;
    options.interface = bed.cameraInterface();
    options.serial = "SESSION1";
    options.manufacturer = "Orvanex";  // one of the maker's own: the feature dialog is offered
    options.width = 640;
    options.height = 480;
    options.frameRate = 25;
    options.scene = lm::gigesim::Scene::Bars;  // the demo's colour scene: its shots show colour at work
    options.pixelFormat = lm::gigesim::kBayerRG8;
    std::unique_ptr<lm::gigesim::Camera> sim;
    std::string simError;
    bool simOk = false;
    bed.runIn(bed.camera(), [&] {
        sim = std::make_unique<lm::gigesim::Camera>(options);
        simOk = sim->start(&simError);
    });
    ASSERT_TRUE(simOk) << simError;
    // A second camera behind a second host interface.
    lm::gigesim::CameraOptions options2 = options;
    options2.interface = bed.cameraInterface(1);
    options2.serial = "SESSION2";
    options2.frameRate = 5;
    std::unique_ptr<lm::gigesim::Camera> sim2;
    bed.runIn(bed.camera(1), [&] {
        sim2 = std::make_unique<lm::gigesim::Camera>(options2);
        simOk = sim2->start(&simError);
    });
    ASSERT_TRUE(simOk) << simError;

    // A clean first start, with its output in the build tree.
    ForgetSettings();
    QDir(ShotsDir()).removeRecursively();
    QDir(OutDir()).removeRecursively();
    QDir().mkpath(ShotsDir());
    QDir().mkpath(OutDir());
    QDir().mkpath(AppDir() + "/Data");
    // The IP configurator the client starts from its folder is the stand-in, under the tool's name.
    const QString standIn = QLumoToolProcess::ExecutablePath("Lumo_IP_Config");
    QFile::remove(standIn);
    ASSERT_TRUE(QFile::copy(LM_STAND_IN_TOOL, standIn)) << standIn.toStdString();

    lm::netns::ThreadInNamespace inHost(bed.host());
    ASSERT_TRUE(inHost.ok());
    ModalDriver driver;
    Client client;
    ASSERT_TRUE(client.Start());
    Shot("01-started");
    auto enabled = [&](int id) { return client.window->GetAction(id)->isEnabled(); };
    // At start only Exit, the settings, tools, languages and help are offered.
    for (int id : {0, 2, 3, 4, 5, 21, 22, 23, 24, 25, 27, 28, 29}) EXPECT_FALSE(enabled(id)) << id;
    for (int id : {1, 30, 31, 32, 33, 34, 35, 36}) EXPECT_TRUE(enabled(id)) << id;

    // The device list finds the camera; selecting it enables Connect only.
    ASSERT_TRUE(client.WaitListed([&] { return client.CameraItem() && client.CameraItem("SESSION2"); }))
        << "cameras not listed";
    QTreeWidgetItem* item = client.CameraItem();
    const long id = item->data(0, Qt::UserRole).toSize().height();

    client.window->GetAction(36)->trigger();
    EXPECT_TRUE(driver.Saw("QAboutDlg"));

    // Help > User Manual names the manual it could not open: this folder holds none.
    client.window->GetAction(35)->trigger();
    EXPECT_TRUE(driver.Saw(AppDir() + "/User Manual of Lumo Client Software for Linux_En.pdf was not found."));

    // Add Remote Camera, offered on the camera's host interface: an address the registry knows
    // selects that camera's item.
    QTreeWidgetItem* host = item->parent();
    if (host && host->data(0, Qt::UserRole).toSize().width() == 3) {
        client.Select(host);
        EXPECT_TRUE(enabled(27));
        for (int id : {0, 21, 22, 23, 24, 25, 28}) EXPECT_FALSE(enabled(id)) << id;
    }
    bool addAnswered = false;
    driver.onDialog = [&](QDialog* d) {
        if (addAnswered || !d->inherits("QAddCameraWidget")) return false;
        addAnswered = true;
        QLineEdit* address = d->findChild<QLineEdit*>();
        if (address) address->setText(QString::fromStdString(bed.cameraIp()));
        QMetaObject::invokeMethod(d, "OnBtnOK");
        return true;
    };
    client.central()->OnToolBarBtnClicked(27);
    driver.onDialog = nullptr;
    EXPECT_TRUE(addAnswered);
    QVariant current;
    ASSERT_TRUE(client.central()->DeviceList()->GetCurrentItemData(current));
    EXPECT_EQ(current.toSize(), QSize(5, int(id)));
    client.Select(item);
    ASSERT_TRUE(client.toolBar()->button(21)->isEnabled());
    EXPECT_FALSE(client.toolBar()->button(22)->isEnabled());
    EXPECT_TRUE(enabled(21));
    EXPECT_FALSE(enabled(22));
    EXPECT_FALSE(enabled(29));
    Shot("02-device-list");

    client.Click(21);
    ASSERT_TRUE(WaitFor([&] { return Connected(id); }, 20000));
    EXPECT_TRUE(client.LogHas("connected."));
    EXPECT_TRUE(client.toolBar()->button(22)->isEnabled());
    EXPECT_EQ(client.window->GetAction(21)->text(), "Disconnect Camera");
    for (int id : {21, 22, 24, 25, 28}) EXPECT_TRUE(enabled(id)) << id;
    for (int id : {0, 23, 27}) EXPECT_FALSE(enabled(id)) << id;
    Shot("03-connected");
    client.central()->Dock(1)->raise();  // the camera's features, one of them described
    QTest::qWait(1000);
    if (auto* tree = client.central()->Dock(1)->findChild<QFeaturesWidget*>(); tree && tree->FeatureItems().value("Width")) {
        client.Select(tree->FeatureItems().value("Width"));
        QTest::qWait(300);
    }
    Shot("03b-feature-dock");
    client.central()->Dock(0)->raise();
    // The feature dialog opens for the simulated camera (one of the maker's own): each of its
    // pages is shot in English and in Chinese, then the dialog closes.
    EXPECT_TRUE(enabled(29));
    bool pagesShot = false;
    driver.onDialog = [&](QDialog* d) {
        auto* features = qobject_cast<QClassifiedFeaturesWidget*>(d);
        if (!features || pagesShot) return false;
        pagesShot = true;
        driver.paused = true;
        ShotEachPage(features->PageList(), "03c-features");
        client.window->GetAction(34)->trigger();
        ShotEachPage(features->PageList(), "03d-features-zh_CN");
        client.window->GetAction(33)->trigger();
        driver.paused = false;
        return true;  // then read and closed as the other dialogs
    };
    client.window->GetAction(29)->trigger();
    driver.onDialog = nullptr;
    EXPECT_TRUE(pagesShot);
    EXPECT_TRUE(driver.Saw("QClassifiedFeaturesWidget"));
    // The camera file dialog (a command without a menu entry), and the camera's description saved.
    client.central()->OnToolBarBtnClicked(26);
    EXPECT_TRUE(driver.Saw("QFileAccessDlg"));
    const QString description = OutDir() + "/camera.xml";
    driver.files << description;
    client.window->GetAction(28)->trigger();
    QFile xml(description);
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xml.readAll().contains("<RegisterDescription"));
    // A description that cannot be written says so.
    driver.files << OutDir() + "/no-such-folder/camera.xml";
    client.window->GetAction(28)->trigger();
    EXPECT_TRUE(driver.Saw("Failed to save the GenIcam file."));

    // Live view.
    QTest::qWait(250);  // the connect button ignores clicks for 200 ms after one
    client.Click(22);
    ASSERT_TRUE(WaitFor([&] { return Frames(id) > 5 && client.preview()->FrameWidth() == 640; }, 20000));
    EXPECT_TRUE(client.LogHas("started live view."));
    EXPECT_EQ(client.window->GetAction(22)->text(), "Stop Acquisition");
    // (Zoom out follows the preview: the fit view cannot be zoomed out.)
    for (int id : {0, 2, 4, 5, 21, 22, 23, 28}) EXPECT_TRUE(enabled(id)) << id;
    for (int id : {24, 25, 27}) EXPECT_FALSE(enabled(id)) << id;
    // "60 fps" is marked alone once the window reports the mode.
    client.window->GetAction(9)->trigger();
    EXPECT_TRUE(client.window->GetAction(9)->isChecked());
    EXPECT_FALSE(client.window->GetAction(8)->isChecked());
    client.window->GetAction(8)->trigger();
    EXPECT_TRUE(client.window->GetAction(8)->isChecked());
    ASSERT_TRUE(WaitFor([&] { return DistinctValues(client.preview()->RenderWindow()) > 8; }, 10000))
        << "the live view shows no image";
    Shot("04-live");

    // Zoom in twice, pan, then fit and actual size.
    const int fitStep = client.preview()->ZoomStep();
    for (int i = 0; i < 6; ++i) client.Click(2);
    EXPECT_GT(client.preview()->ZoomStep(), fitStep);
    tagKVRectF before, after, dst;
    client.preview()->GetDisplayRect(before, dst);
    QWidget* preview = client.preview();
    const QPoint c(preview->width() / 2, preview->height() / 2);
    QTest::mousePress(preview, Qt::LeftButton, Qt::NoModifier, c);
    DragTo(preview, c + QPoint(60, 40));
    QTest::mouseRelease(preview, Qt::LeftButton, Qt::NoModifier, c + QPoint(60, 40));
    client.preview()->GetDisplayRect(after, dst);
    EXPECT_LT(after.fLeft, before.fLeft) << "dragging right shows more of the left";
    QTest::qWait(300);
    Shot("05-zoomed-panned");
    client.Click(4);
    EXPECT_TRUE(client.preview()->IsFitMode());
    client.Click(5);

    // A quarter turn swaps the frame's sides in the preview; the turn back restores them.
    client.central()->OnToolBarBtnClicked(7);
    EXPECT_EQ(client.preview()->FrameWidth(), 480);
    QTest::qWait(300);
    Shot("05b-rotated");
    client.central()->OnToolBarBtnClicked(6);
    EXPECT_EQ(client.preview()->FrameWidth(), 640);

    // The status-item chooser: "All" shows every item under the live view.
    QRenderWidget* pane = client.central()->RenderWidget();
    QTest::mouseClick(pane->StatusBar()->ExpandButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return pane->Chooser()->isVisible(); }, 5000));
    QAbstractButton* all = pane->Chooser()->Box(13);
    if (!all->isChecked()) all->click();
    EXPECT_FALSE(pane->StatusBar()->Item(3)->isHidden());  // bandwidth, off by default
    // The simulated camera has no PixelSize: the bandwidth of its 640 x 480 BayerRG8 frames is
    // reckoned with the format's 8 bits at the acquisition rate shown (about 61 Mbps at 25 fps),
    // not "BW:0.0Mbps".
    auto number = [&](int item, const QString& head, const QString& unit) {
        const QString text = pane->StatusBar()->Item(item)->text();
        if (!text.startsWith(head) || !text.endsWith(unit)) return -1.0;
        return text.mid(head.size()).chopped(unit.size()).toDouble();
    };
    EXPECT_TRUE(WaitFor([&] {
        const double fps = number(1, "AcquisitionRate:", "fps");
        const double mbps = number(3, "BW:", "Mbps");
        return fps > 1 && std::abs(mbps - 640 * 480 * 8 * fps / 1e6) < 0.02 * mbps + 0.1;
    }, 10000)) << pane->StatusBar()->Item(1)->text().toStdString() << " " << pane->StatusBar()->Item(3)->text().toStdString();
    Shot("05c-status-items");
    all->click();
    EXPECT_TRUE(pane->StatusBar()->Item(3)->isHidden());
    // Then the rates, the image count, the bandwidth, the size, errors and lost packets.
    for (int item : {1, 2, 3, 4, 5, 6, 7}) pane->Chooser()->Box(item)->click();
    QTest::qWait(300);
    Shot("05d-status-chooser");
    QTest::mouseClick(pane->StatusBar()->ExpandButton(), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return !pane->Chooser()->isVisible(); }, 5000));

    // Captures, each through the save dialog; each file decodes as the format its name's own
    // extension says. A name without a known ending is saved in the type chosen in the dialog,
    // under that name plus the type's ending (BMP, the type the dialog starts with, when none is
    // chosen); a hidden name is warned about and still saved. A folder's name says nothing.
    ASSERT_TRUE(QDir().mkpath(OutDir() + "/old.jpg.d"));
    const struct {
        QString answer, filter, written, format;
    } captures[] = {
        {OutDir() + "/cap1.bmp", "", OutDir() + "/cap1.bmp", "BMP"},
        {OutDir() + "/cap2.jpg", "", OutDir() + "/cap2.jpg", "JPEG"},
        {OutDir() + "/cap3", "", OutDir() + "/cap3.bmp", "BMP"},
        {OutDir() + "/.cap4.jpg", "", OutDir() + "/.cap4.jpg", "JPEG"},
        {OutDir() + "/old.jpg.d/pic.bmp", "Images (*.jpg)", OutDir() + "/old.jpg.d/pic.bmp", "BMP"},
        {OutDir() + "/shot1", "Images (*.jpg)", OutDir() + "/shot1.jpg", "JPEG"},
        {OutDir() + "/shot2", "Images (*.bmp)", OutDir() + "/shot2.bmp", "BMP"},
        {OutDir() + "/shot3", "RawData (*.raw)", OutDir() + "/shot3.raw", "raw"},
    };
    int captured = 0;
    for (const auto& c : captures) {
        driver.filter = c.filter;
        driver.files << c.answer;
        client.Click(0);
        ++captured;
        // Written, and its "Images captured." notice answered, before the next one.
        ASSERT_TRUE(WaitFor([&] {
            return QFileInfo(c.written).size() > 0 && driver.Count("Images captured.") == captured &&
                   !QApplication::activeModalWidget();
        }, 15000)) << c.written.toStdString();
    }
    for (const auto& c : captures) {
        SCOPED_TRACE(c.written.toStdString());
        if (c.written != c.answer) {
            EXPECT_FALSE(QFileInfo::exists(c.answer));
        }
        if (c.format == "raw") {
            EXPECT_EQ(QFileInfo(c.written).size(), 640 * 480) << "the frame's bytes";
            continue;
        }
        const std::string seen = Identify(c.written);
        if (c.format == "BMP")
            EXPECT_TRUE(seen == "BMP 640 480" || seen == "BMP3 640 480") << seen;
        else
            EXPECT_EQ(seen, "JPEG 640 480");
    }
    EXPECT_EQ(driver.Count("This file is hidden files."), 1);
    Shot("06-captured");

    // A short raw recording.
    const QString recording = OutDir() + "/session.raw";
    driver.files << recording;
    client.Click(23);
    ASSERT_TRUE(WaitFor([&] {
        QCameraRef camera(id);
        return camera && camera->IsRecord() && camera->IsRecordedSuccess();
    }, 15000));
    EXPECT_EQ(client.window->GetAction(23)->text(), "Stop Recording");
    Shot("07-recording");
    client.window->GetAction(29)->trigger();
    EXPECT_TRUE(driver.Saw("Please stop recording first."));
    QTest::qWait(500);
    client.Click(23);
    ASSERT_TRUE(WaitFor([&] { return driver.Saw("Video files saved."); }, 10000));
    EXPECT_GE(QFileInfo(recording).size(), 640 * 480);
    EXPECT_EQ(client.window->GetAction(23)->text(), "Start Recording");

    // A camera thread's request to stop ends a recording without the "saved" notice.
    const QString stopped = OutDir() + "/stopped.raw";
    driver.files << stopped;
    client.Click(23);
    ASSERT_TRUE(WaitFor([&] {
        QCameraRef camera(id);
        return camera && camera->IsRecord() && camera->IsRecordedSuccess();
    }, 15000));
    std::thread([&] { client.central()->OnStopRecording(); }).join();
    ASSERT_TRUE(WaitFor([&] {
        QCameraRef camera(id);
        return camera && !camera->IsRecord();
    }, 10000));
    QTest::qWait(300);
    EXPECT_EQ(driver.Count("Video files saved."), 1);
    EXPECT_GT(QFileInfo(stopped).size(), 0);
    EXPECT_EQ(client.window->GetAction(23)->text(), "Start Recording");

    // Continuous capture (saving mode 1): images land in the output folder, under the camera's name.
    const QString runFolder = OutDir() + "/run";
    QDir().mkpath(runFolder);
    QLocalCfg::Instance()->SetSaveMode(1);
    QLocalCfg::Instance()->SetDataOutputFolder(runFolder);
    auto runImages = [&] {
        QStringList images;
        for (const QFileInfo& sub : QDir(runFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QFileInfo& f : QDir(sub.filePath()).entryInfoList({"*.jpg"}, QDir::Files))
                images << f.filePath();
        return images;
    };
    auto capturing = [&] {
        QCameraRef camera(id);
        return camera && camera->IsCapturing();
    };
    const int toasts = driver.Count("Images captured.");
    // A run that saves nothing (one image every million frames) says so, although single
    // captures were saved before it.
    QLocalCfg::Instance()->SetImgSaveSpanFrames(1000000);
    client.Click(23);
    ASSERT_TRUE(capturing());
    EXPECT_EQ(client.window->GetAction(23)->text(), "Stop Recording");
    const long framesAtStart = Frames(id);
    ASSERT_TRUE(WaitFor([&] { return Frames(id) > framesAtStart + 3; }, 10000));
    client.Click(23);
    EXPECT_TRUE(WaitFor([&] { return driver.Saw("No picture saved."); }, 10000));
    EXPECT_EQ(driver.Count("Images captured."), toasts);
    EXPECT_TRUE(runImages().isEmpty());
    // Every frame: images are written until the run is stopped.
    QLocalCfg::Instance()->SetImgSaveSpanFrames(1);
    client.Click(23);
    ASSERT_TRUE(WaitFor([&] { return runImages().size() >= 2; }, 15000));
    client.Click(23);
    ASSERT_TRUE(WaitFor([&] { return driver.Count("Images captured.") == toasts + 1; }, 10000));
    EXPECT_FALSE(capturing());
    EXPECT_EQ(client.window->GetAction(23)->text(), "Start Recording");
    EXPECT_EQ(Identify(runImages().first()), "JPEG 640 480");
    QLocalCfg::Instance()->SetSaveMode(0);

    // Chinese and back with the shipped catalogs: every text the catalogs know turns into its
    // Chinese text and back again; LangConfig.ini is written each time.
    const std::map<QString, QSet<QString>> catalog = CatalogTexts();
    ASSERT_GT(catalog.size(), 400u);
    auto known = [&](const QString& text) {
        auto it = catalog.find(text);
        return it != catalog.end() && !(it->second.size() == 1 && it->second.contains(text));
    };
    const QSet<QString> cameraTexts = CameraTexts(id);
    const Texts english = WindowTexts();
    client.window->GetAction(34)->trigger();
    EXPECT_TRUE(WaitFor([&] { return client.central()->Dock(0)->windowTitle() == QString::fromUtf8("设备"); }, 5000));
    EXPECT_EQ(QSettings(AppDir() + "/LangConfig.ini", QSettings::IniFormat).value("Common/Language").toInt(), 1);
    QTest::qWait(100);
    const Texts chinese = WindowTexts();
    int translated = 0;
    for (const auto& [key, text] : english) {
        if (!key.first || !known(text) || cameraTexts.contains(text) || !chinese.count(key)) continue;
        ++translated;
        EXPECT_TRUE(catalog.at(text).contains(chinese.at(key)))
            << Where(key.first) << " " << key.second.toStdString() << ": \""
            << text.toStdString() << "\" became \"" << chinese.at(key).toStdString() << "\"";
    }
    EXPECT_GT(translated, 100);
    EXPECT_EQ(client.central()->Dock(1)->findChild<QTreeWidget*>()->headerItem()->text(0), QString::fromUtf8("属性"));
    // The status items' live texts change language at their next update.
    WaitFor([&] { return pane->StatusBar()->Item(1)->text().startsWith(QString::fromUtf8("采集帧率")); }, 3000);
    QTest::qWait(300);
    Shot("08-chinese");
    QTest::mouseClick(pane->StatusBar()->ExpandButton(), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return pane->Chooser()->isVisible(); }, 5000));
    QTest::qWait(300);
    Shot("08a-chinese-status-chooser");
    QTest::mouseClick(pane->StatusBar()->ExpandButton(), Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return !pane->Chooser()->isVisible(); }, 5000));
    // A message logged now gives its level in Chinese.
    QFunction::Instance()->InsertMessageLog(MESSAGE_LOG_CRITICAL, "Lumo", "logged in Chinese");
    auto rowLabels = [&](const QString& message) {
        QStringList texts;
        for (QMessageLogWidget* row : client.central()->Dock(2)->findChildren<QMessageLogWidget*>()) {
            QStringList labels;
            for (QLabel* l : row->findChildren<QLabel*>()) labels << l->text();
            if (labels.contains(message)) texts = labels;
        }
        return texts;
    };
    EXPECT_TRUE(rowLabels("logged in Chinese").contains(QString::fromUtf8("严重")))
        << rowLabels("logged in Chinese").join('|').toStdString();
    // The description pane's captions are Chinese.
    client.central()->Dock(1)->raise();
    QFeaturesWidget* features = client.central()->Dock(1)->findChild<QFeaturesWidget*>();
    ASSERT_NE(features, nullptr);
    ASSERT_TRUE(WaitFor([&] { return features->FeatureTree()->isVisible(); }, 5000));
    ASSERT_TRUE(features->FeatureItems().value("Width"));
    client.Select(features->FeatureItems().value("Width"));
    const QString doc = features->DescriptionPane()->toPlainText();
    for (const char* caption :
         {"节点名称：Width", "类型：Integer", "命名空间：", "可见性：", "可流化：", "最小值：", "最大值："})
        EXPECT_TRUE(doc.contains(QString::fromUtf8(caption))) << caption << " in " << doc.toStdString();
    QTest::qWait(500);  // the dock's tab drawn
    Shot("08b-chinese-features");
    client.central()->Dock(0)->raise();
    driver.onOptions = [&](QOptionsWidget* dialog) { ShotOptions(driver, dialog, "08c-options-zh_CN"); };
    client.window->GetAction(30)->trigger();
    // A tool started in Chinese is told so.
    client.window->GetAction(31)->trigger();
    ASSERT_EQ(QLumoToolProcess::Pids("Lumo_IP_Config").size(), 1);
    const qint64 chineseTool = QLumoToolProcess::Pids("Lumo_IP_Config").first();
    EXPECT_EQ(Arguments(chineseTool), QStringList{"CH"});
    client.window->GetAction(33)->trigger();
    EXPECT_TRUE(WaitFor([&] { return client.central()->Dock(0)->windowTitle() == "Device"; }, 5000));
    EXPECT_EQ(QSettings(AppDir() + "/LangConfig.ini", QSettings::IniFormat).value("Common/Language").toInt(), 0);
    // The feature tree names its column and description "Attribute" from the first language change on.
    const std::map<QString, QString> renamed = {{"Feature", "Attribute"}, {"Feature Description", "Attribute Description"}};
    const Texts englishAgain = WindowTexts();
    for (const auto& [key, text] : english) {
        if (!key.first || !known(text) || cameraTexts.contains(text) || !englishAgain.count(key)) continue;
        const QString now = englishAgain.at(key);
        EXPECT_TRUE(now == text || (renamed.count(text) && renamed.at(text) == now))
            << Where(key.first) << " " << key.second.toStdString() << ": \""
            << text.toStdString() << "\" came back as \"" << now.toStdString() << "\"";
    }

    driver.onOptions = [&](QOptionsWidget* dialog) { ShotOptions(driver, dialog, "09a-options"); };
    client.window->GetAction(30)->trigger();
    // An option: user level Beginner, confirmed with OK, is in LocalConfig.ini at once.
    driver.onOptions = [](QOptionsWidget* dialog) {
        EXPECT_FALSE(dialog->NetworkPage()->BandwidthCtrl()->isEnabled()) << "changed while acquiring";
        dialog->GeneralPage()->Beginner()->click();
        Shot("09-options");
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    };
    client.window->GetAction(30)->trigger();
    EXPECT_EQ(QLocalCfg::Instance()->GetUserLevel(), 2);
    EXPECT_EQ(QSettings(AppDir() + "/LocalConfig.ini", QSettings::IniFormat).value("General/UserLevel").toInt(), 2);

    // A tool started by the client, and one that is not the client's.
    const QString tool = QLumoToolProcess::ExecutablePath("Lumo_IP_Config");
    ASSERT_TRUE(QFileInfo(tool).isExecutable()) << tool.toStdString();
    client.window->GetAction(31)->trigger();
    ASSERT_EQ(QLumoToolProcess::Pids("Lumo_IP_Config").size(), 2);
    const qint64 clientsTool = QLumoToolProcess::Pids("Lumo_IP_Config").last();
    EXPECT_EQ(Arguments(clientsTool), QStringList{"ENG"});
    const pid_t othersTool = fork();
    if (othersTool == 0) {
        execl(tool.toLocal8Bit().constData(), "Lumo_IP_Config", nullptr);
        _exit(127);
    }

    // A camera thread's notice closed from the title bar does not silence the next one.
    driver.closeByTitleBar = true;
    const int boxes = driver.Count("QMessageBoxDlg");
    client.central()->OnShowMsg("Hint", "first notice", 0);
    ASSERT_TRUE(WaitFor([&] { return driver.Count("QMessageBoxDlg") == boxes + 1; }, 5000));
    client.central()->OnShowMsg("Hint", "second notice", 0);
    EXPECT_TRUE(WaitFor([&] { return driver.Count("QMessageBoxDlg") == boxes + 2; }, 5000));
    EXPECT_TRUE(driver.Saw("second notice"));
    driver.closeByTitleBar = false;
    // A camera thread's notice while another is up is dropped.
    bool fourthSent = false;
    driver.onDialog = [&](QDialog* d) {
        if (fourthSent || !d->inherits("QMessageBoxDlg")) return false;
        bool third = false;
        for (QLabel* l : d->findChildren<QLabel*>()) third = third || l->text().contains("third notice");
        if (third) {
            fourthSent = true;
            std::thread([&] { client.central()->OnShowMsg("Hint", "fourth notice", 0); }).join();
        }
        return false;  // then answered as usual
    };
    std::thread([&] { client.central()->OnShowMsg("Hint", "third notice", 0); }).join();
    ASSERT_TRUE(WaitFor([&] { return driver.Saw("third notice") && !QApplication::activeModalWidget(); }, 5000));
    QTest::qWait(300);
    driver.onDialog = nullptr;
    EXPECT_TRUE(fourthSent);
    EXPECT_FALSE(driver.Saw("fourth notice"));

    // The View menu's dock entries: hiding the Log dock is stored at once, without its two bits.
    QAction* logEntry = client.central()->Dock(2)->toggleViewAction();
    logEntry->trigger();
    EXPECT_TRUE(client.central()->Dock(2)->isHidden());
    EXPECT_EQ(QLocalCfg::Instance()->GetViewShowFlage(), 1);
    logEntry->trigger();
    EXPECT_EQ(QLocalCfg::Instance()->GetViewShowFlage(), 7);
    client.central()->Dock(0)->raise();

    // The Embedded Information dock is shown; its state is kept for the next start.
    client.central()->Dock(3)->show();

    // Opening the second camera closes the first one first; opening the first again closes it.
    // The language switches refreshed the list: a pass on a busy machine can miss the second
    // camera and drop it, and a refresh lists it again.
    ASSERT_TRUE(client.WaitListed([&] { return client.CameraItem("SESSION2") != nullptr; })) << "second camera not listed";
    QTreeWidgetItem* second = client.CameraItem("SESSION2");
    const long id2 = second->data(0, Qt::UserRole).toSize().height();
    client.Open(second);
    ASSERT_TRUE(WaitFor([&] { return Connected(id2); }, 20000));
    EXPECT_FALSE(Connected(id));
    EXPECT_EQ(client.central()->CurrentCameraID(), id2);
    client.Open(client.CameraItem());
    ASSERT_TRUE(WaitFor([&] { return Connected(id); }, 20000));
    EXPECT_FALSE(Connected(id2));
    EXPECT_EQ(client.central()->CurrentCameraID(), id);
    QTest::qWait(250);

    // Three quick captures, then Disconnect at once: none waits for the one before it to be
    // written, and the last ones still wait for their frame when the camera closes. Every one
    // lands as a file that decodes; a capture is not dropped because its camera went.
    client.Click(22);
    ASSERT_TRUE(WaitFor([&] { return Frames(id) > 5 && client.preview()->FrameWidth() == 640; }, 20000));
    const QStringList quick = {OutDir() + "/quick1.bmp", OutDir() + "/quick2.bmp", OutDir() + "/quick3.bmp"};
    for (const QString& file : quick) {
        driver.files << file;
        client.Click(0);
    }
    client.Click(21);
    ASSERT_TRUE(WaitFor([&] { return !Connected(id); }, 20000));
    EXPECT_TRUE(client.LogHas("disconnected."));
    // A generous deadline: whether the files come, not how fast.
    auto missing = [&] {
        QStringList absent;
        for (const QString& file : quick)
            if (QFileInfo(file).size() <= 0) absent << QFileInfo(file).fileName();
        return absent;
    };
    EXPECT_TRUE(WaitFor([&] { return missing().isEmpty() && !QApplication::activeModalWidget(); }, 15000))
        << "not written: " << missing().join(", ").toStdString();
    for (const QString& file : quick) {
        const std::string bmp = Identify(file);
        EXPECT_TRUE(bmp == "BMP 640 480" || bmp == "BMP3 640 480") << file.toStdString() << ": " << bmp;
    }
    EXPECT_FALSE(driver.Saw("Failed to save the captured image."));
    Shot("10-disconnected");

    // Connect again, start live view, then the camera's link goes down.
    QTest::qWait(250);
    client.Select(client.CameraItem());
    client.Click(21);
    ASSERT_TRUE(WaitFor([&] { return Connected(id); }, 20000));
    QTest::qWait(250);

    // A camera sending compressed frames is refused live view, with the reason.
    {
        QCameraRef camera(id);
        ASSERT_TRUE(camera->SetEnumerationNodePropertyValue("ImageCompressionMode", 1));
    }
    client.Click(22);
    EXPECT_TRUE(WaitFor([&] { return driver.Saw("Failed to start live view."); }, 10000));
    EXPECT_TRUE(client.LogHas("failed to start live view."));
    {
        QCameraRef camera(id);
        EXPECT_FALSE(camera->IsShotting());
        ASSERT_TRUE(camera->SetEnumerationNodePropertyValue("ImageCompressionMode", 0));
    }
    EXPECT_FALSE(client.window->GetAction(23)->isEnabled()) << "nothing runs after the refused start";

    // A camera added by an address nothing answers on is not registered.
    const QString silent = QString::fromStdString(bed.hostIp()).section('.', 0, 2) + ".77";
    const int listed = QCameraContainer::Instance()->GetTotalCameraNum();
    EXPECT_EQ(client.central()->AddCamera(silent), -1);
    EXPECT_EQ(QCameraContainer::Instance()->GetTotalCameraNum(), listed);

    client.Click(22);
    ASSERT_TRUE(WaitFor([&] { return Frames(id) > 5; }, 20000));
    ASSERT_EQ(bed.runCommandIn(bed.camera(), {"ip", "link", "set", bed.cameraInterface(), "down"}), 0);
    ASSERT_TRUE(WaitFor([&] { return client.LogHas("is offline."); }, 30000)) << "no lost-device notice";
    EXPECT_EQ(client.central()->CurrentCameraID(), -1);
    EXPECT_EQ(client.CameraItem(), nullptr);
    EXPECT_FALSE(client.toolBar()->button(22)->isEnabled());
    client.central()->Dock(2)->raise();  // the log tells what happened
    QTest::qWait(300);
    Shot("11-camera-lost");
    client.central()->Dock(0)->raise();
    // Still usable: the options dialog opens and closes; with the link back the camera is listed
    // again, as a new camera, and connects.
    client.window->GetAction(30)->trigger();
    ASSERT_EQ(bed.runCommandIn(bed.camera(), {"ip", "link", "set", bed.cameraInterface(), "up"}), 0);
    ASSERT_TRUE(client.WaitListed([&] { return client.CameraItem() != nullptr; })) << "camera not listed again";
    const long back = client.CameraItem()->data(0, Qt::UserRole).toSize().height();
    EXPECT_NE(back, id);
    client.Open(client.CameraItem());  // a double click connects
    ASSERT_TRUE(WaitFor([&] { return Connected(back); }, 20000));
    Shot("11b-camera-back");

    // The bandwidth hint: "To Adjust" stops live view and opens the options; "Ignore" keeps
    // further hints away.
    QTest::qWait(250);
    client.Click(22);
    ASSERT_TRUE(WaitFor([&] { return Frames(back) > 5; }, 20000));
    QHintAdjustDlg* hint = client.central()->BandwidthHint();
    auto answer = [&](const QString& text) {
        for (QAbstractButton* b : hint->findChildren<QAbstractButton*>())
            if (b->text() == text) QTest::mouseClick(b, Qt::LeftButton);
    };
    const int optionsBefore = driver.optionsShown;
    // From the hint the options open on the Network page, where a bandwidth becomes a packet delay.
    long long packetSize = 0, packetDelay = -1;
    driver.onOptions = [&](QOptionsWidget* dialog) {
        EXPECT_EQ(dialog->Stack()->currentWidget(), dialog->NetworkPage());
        QNetworkCfg* network = dialog->NetworkPage();
        EXPECT_TRUE(network->BandwidthCtrl()->isEnabled());
        EXPECT_TRUE(network->GetPacketSize(packetSize));
        network->OnSetBandWidth("", 500);
        EXPECT_TRUE(network->GetPacketDelay(packetDelay));
        EXPECT_EQ(network->PacketDelayLabel()->text(), QString("Packet Delay: %1 ms").arg(packetDelay));
        // A typed bandwidth whose delay the camera refuses (a negative one) leaves the bandwidth
        // as it was, and the message log says so.
        const int kept = network->BandwidthCtrl()->GetValue();
        QLineEdit* field = network->BandwidthCtrl()->LineEdit();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, "1000");
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(network->BandwidthCtrl()->GetValue(), kept);
        const QString logged = QString("Bandwidth Control: set to %1 instead of 1000.").arg(kept);
        EXPECT_TRUE(WaitFor([&] { return client.LogHas(logged); }, 5000)) << logged.toStdString();
        long long delayNow = -1;
        EXPECT_TRUE(network->GetPacketDelay(delayNow));
        EXPECT_EQ(delayNow, packetDelay);
        dialog->reject();
    };
    client.central()->OnLossPacketSerious();
    ASSERT_TRUE(WaitFor([&] { return hint->isVisible(); }, 5000));
    QTest::qWait(300);
    Shot("11c-bandwidth-hint");
    answer("To Adjust");
    EXPECT_TRUE(WaitFor([&] { return driver.optionsShown == optionsBefore + 1; }, 10000));
    long long expectedDelay = 0;
    ASSERT_TRUE(QNetworkCfg::PacketDelayFor(packetSize, 500, expectedDelay));
    EXPECT_EQ(packetDelay, expectedDelay);
    {
        QCameraRef camera(back);
        EXPECT_FALSE(camera->IsShotting());
    }
    // A stopped stream has no rates: every status item holds its reset text.
    const QStringList resetTexts = {"LineRate: --Hz", "AcquisitionRate: --fps", "Image: --", "BW: --",
                                    "Resolution: --x--", "Error: --", "LostPacket: --", "DisplayRate: --",
                                    "Location: --,--", "RGB: --", "YUV: --", "Zoom: --%", "Temperature: --"};
    QTest::qWait(600);  // more than two statistics ticks
    for (int i = 0; i < QPrevStatusBar::kItemCount; ++i)
        EXPECT_EQ(client.central()->RenderWidget()->StatusBar()->Item(i)->text(), resetTexts[i]) << "item " << i;
    // A window closed over the stopped live view leaves its last frame there, not the window.
    {
        QWidget* renderWindow = client.preview()->RenderWindow();
        auto grab = [&] { return QGuiApplication::primaryScreen()->grabWindow(renderWindow->winId()).toImage(); };
        QTest::qWait(300);
        const QImage last = grab();
        EXPECT_GT(DistinctValues(renderWindow), 8) << "the last frame stays after the stop";
        QWidget cover(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        cover.setAutoFillBackground(true);
        cover.setPalette(QPalette(Qt::magenta));
        cover.setGeometry(QRect(renderWindow->mapToGlobal(QPoint(0, 0)), renderWindow->size()));
        cover.show();
        ASSERT_TRUE(WaitFor([&] { return grab() != last; }, 5000)) << "the cover was never drawn";
        cover.hide();
        EXPECT_TRUE(WaitFor([&] { return grab() == last; }, 5000)) << "the uncovered view was not drawn again";
    }
    client.central()->OnLossPacketSerious();
    ASSERT_TRUE(WaitFor([&] { return hint->isVisible(); }, 5000));
    answer("Ignore");
    EXPECT_TRUE(WaitFor([&] { return !hint->isVisible(); }, 5000));
    client.central()->OnLossPacketSerious();
    QTest::qWait(200);
    EXPECT_FALSE(hint->isVisible());

    // Declining the exit question keeps the window and the camera.
    driver.closeByTitleBar = true;
    EXPECT_FALSE(client.window->close());
    driver.closeByTitleBar = false;
    EXPECT_TRUE(driver.Saw("Exit the client?"));
    EXPECT_TRUE(client.window->isVisible());
    EXPECT_TRUE(Connected(back));

    // Exit: the client's tool is ended, the other one is not.
    driver.seen.clear();
    client.Exit();
    EXPECT_TRUE(driver.Saw("Exit the client?"));
    EXPECT_TRUE(WaitFor([&] {
        return !QLumoToolProcess::RunsExecutable(clientsTool, tool) &&
               !QLumoToolProcess::RunsExecutable(chineseTool, tool);
    }, 10000));
    EXPECT_EQ(waitpid(othersTool, nullptr, WNOHANG), 0) << "a tool the client did not start was ended";
    kill(othersTool, SIGKILL);
    waitpid(othersTool, nullptr, 0);

    QSettings ini(AppDir() + "/LocalConfig.ini", QSettings::IniFormat);
    EXPECT_EQ(ini.value("General/UserLevel").toInt(), 2);
    EXPECT_EQ(ini.value("View/ViewShowFlage").toInt(), 15);
    EXPECT_FALSE(ini.value("Common/FirstStartClient", true).toBool());
    const QByteArray savedState = QSettings("Software Inc.", "Icon Editor").value("mainWindow/state").toByteArray();
    EXPECT_FALSE(savedState.isEmpty());

    // Chinese chosen, but one of its translation files is missing: the client does not start.
    const QString qtFile = AppDir() + "/qt_zh_CN.qm";
    ASSERT_TRUE(QFile::rename(qtFile, qtFile + ".away"));
    auto setLanguage = [](int language) {
        QSettings lang(AppDir() + "/LangConfig.ini", QSettings::IniFormat);
        lang.setValue("Common/Language", language);
    };
    setLanguage(1);
    EXPECT_FALSE(client.Start());
    const int asked = driver.Count("Exit the client?");
    EXPECT_TRUE(client.window->close());  // nothing was built: no question
    EXPECT_EQ(driver.Count("Exit the client?"), asked);
    client.window.reset();
    ClearLumo();
    ASSERT_TRUE(QFile::rename(qtFile + ".away", qtFile));
    setLanguage(0);

    // Second start: settings and layout come back.
    ASSERT_TRUE(client.Start());
    EXPECT_EQ(QLocalCfg::Instance()->GetUserLevel(), 2);
    EXPECT_FALSE(client.central()->Dock(3)->isHidden());
    EXPECT_FALSE(client.central()->Dock(2)->isHidden());
    EXPECT_EQ(client.central()->saveState(0), savedState);
    Shot("12-restarted");
    client.Exit();

    // A start in Chinese builds the window in Chinese.
    setLanguage(1);
    ASSERT_TRUE(client.Start());
    EXPECT_EQ(client.central()->Dock(0)->windowTitle(), QString::fromUtf8("设备"));
    EXPECT_EQ(client.window->GetAction(21)->text(), QString::fromUtf8("连接相机"));
    EXPECT_EQ(client.central()->Dock(1)->findChild<QTreeWidget*>()->headerItem()->text(0), QString::fromUtf8("属性"));
    Shot("13-started-in-chinese");
    client.Exit();

    sim.reset();
    sim2.reset();
}

// One simulated camera in a bed of its own (a 320 x 240 stream at 25 fps unless the options say
// otherwise), this thread in the host's namespace and the client's settings forgotten.
struct SingleCameraBed {
    static lm::gigesim::CameraOptions Options() {
        lm::gigesim::CameraOptions options;
        options.serial = "SESSION1";
        options.width = 320;
        options.height = 240;
        options.frameRate = 25;
        return options;
    }
    explicit SingleCameraBed(const lm::gigesim::CameraOptions& options = Options()) : bed({1, 1500}) {
        if (!bed.ok()) {
            error = bed.error();
            return;
        }
        sim = camctrltest::StartSimCamera(bed, 0, options, &error);
        if (!sim) return;
        ForgetSettings();
        inHost = std::make_unique<lm::netns::ThreadInNamespace>(bed.host());
        if (!inHost->ok()) error = "cannot enter the host's namespace";
    }
    bool ok() const { return sim && inHost && inHost->ok(); }

    lm::netns::NetnsBed bed;
    std::unique_ptr<lm::gigesim::Camera> sim;
    std::unique_ptr<lm::netns::ThreadInNamespace> inHost;
    std::string error;
};

// Waits for the camera in the device list, selects it and connects it as the user does.
::testing::AssertionResult ConnectListedCamera(Client& client, long* id) {
    if (!client.WaitListed([&] { return client.CameraItem() != nullptr; }))
        return ::testing::AssertionFailure() << "camera not listed";
    *id = client.CameraItem()->data(0, Qt::UserRole).toSize().height();
    client.Select(client.CameraItem());
    client.Click(21);
    if (!WaitFor([&] { return Connected(*id); }, 20000)) return ::testing::AssertionFailure() << "not connected";
    return ::testing::AssertionSuccess();
}

// Presses the live-view button and waits for the first frames.
::testing::AssertionResult StartLiveView(Client& client, long id) {
    QTest::qWait(250);  // the connect button ignores clicks for 200 ms after one
    client.Click(22);
    if (!WaitFor([&] { return Frames(id) > 3; }, 20000)) return ::testing::AssertionFailure() << "no live frames";
    return ::testing::AssertionSuccess();
}

// A recording the disk refuses (its file a link to /dev/full) is stopped by the window, which
// says it failed; the button shows "Start Recording" again and no second file dialog opens. A
// recording name without ".raw" records to that name with it. A continuous capture the disk
// refuses ends with one notice.
TEST(ShellSession, ARecordingTheDiskRefusesStopsAndSaysSo) {
    std::string why;
    if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    lm::gigesim::CameraOptions options = SingleCameraBed::Options();
    options.width = 640;  // frames larger than the file's write buffer reach the disk at once
    options.height = 480;
    SingleCameraBed cam(options);
    ASSERT_TRUE(cam.ok()) << cam.error;
    QDir(OutDir()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(OutDir()));
    const QString full = OutDir() + "/full.raw";
    ASSERT_TRUE(QFile::link("/dev/full", full));
    ModalDriver driver;
    Client client;
    ASSERT_TRUE(client.Start());
    long id = 0;
    ASSERT_TRUE(ConnectListedCamera(client, &id));
    ASSERT_TRUE(StartLiveView(client, id));
    auto recording = [&] {
        QCameraRef camera(id);
        return camera && camera->IsRecord();
    };

    driver.files << full;
    client.Click(23);
    EXPECT_TRUE(WaitFor([&] { return driver.Saw("Recording failed."); }, 15000)) << "the failure is told";
    EXPECT_TRUE(WaitFor([&] { return !recording() && !QApplication::activeModalWidget(); }, 10000));
    QTest::qWait(500);  // requests still on their way would show here
    EXPECT_EQ(driver.fileDialogs, 1) << "no new recording was offered";
    EXPECT_EQ(driver.Count("Recording failed."), 1);
    EXPECT_FALSE(recording());
    EXPECT_EQ(client.window->GetAction(23)->text(), "Start Recording");
    EXPECT_TRUE(QFileInfo(full).isSymLink());

    // A name without ".raw".
    const QString plain = OutDir() + "/plain";
    driver.files << plain;
    client.Click(23);
    ASSERT_TRUE(WaitFor([&] {
        QCameraRef camera(id);
        return camera && camera->IsRecord() && camera->IsRecordedSuccess();
    }, 15000)) << "the recording runs";
    QTest::qWait(250);
    client.Click(23);
    EXPECT_TRUE(WaitFor([&] { return driver.Saw("Video files saved."); }, 10000));
    EXPECT_GE(QFileInfo(plain + ".raw").size(), 640 * 480);
    EXPECT_FALSE(QFileInfo::exists(plain));

    // A continuous capture whose images the disk refuses (each file a link to /dev/full) ends
    // with one notice, the button back at "Start Recording".
    QLocalCfg* cfg = QLocalCfg::Instance();
    cfg->SetSaveMode(1);
    cfg->SetImgSaveFormat(2);
    cfg->SetImgSaveFileNameIndexType(1);
    cfg->SetImgSavePreFileName("Image_");
    cfg->SetImgSaveSpanFrames(1);
    cfg->SetCheckImgSaveFixedFrames(false);
    cfg->SetDataOutputFolder(OutDir() + "/run");
    QString folder;
    {
        QCameraRef camera(id);
        ASSERT_TRUE(camera);
        folder = OutDir() + "/run/" + camera->GetCameraFolderName();
    }
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 1; i <= 200; ++i) ASSERT_TRUE(QFile::link("/dev/full", QString("%1/Image_%2.raw").arg(folder).arg(i)));
    auto capturing = [&] {
        QCameraRef camera(id);
        return camera && camera->IsCapturing();
    };
    const QString refused = QFunction::GenerateCameraOperateError(-25);
    const int before = driver.seen.size();
    QTest::qWait(250);
    client.Click(23);
    EXPECT_TRUE(WaitFor([&] { return driver.seen.mid(before).filter(refused).size() >= 1; }, 15000));
    const long frames = Frames(id);
    EXPECT_TRUE(WaitFor([&] { return Frames(id) >= frames + 10 && !QApplication::activeModalWidget(); }, 15000));
    QTest::qWait(500);  // requests still on their way would show here
    EXPECT_FALSE(capturing());
    EXPECT_EQ(driver.seen.mid(before).filter(refused).size(), 1) << driver.seen.mid(before).join("\n").toStdString();
    EXPECT_EQ(client.window->GetAction(23)->text(), "Start Recording");
    cfg->SetSaveMode(0);
    client.Exit();
    cam.sim.reset();
}

// The disk's request to stop (sent by the save thread) may reach the window only after the user
// stopped the recording or the continuous capture: it then stops nothing more and starts nothing,
// neither a recording (no file dialog) nor a capture. The request is posted from another
// thread, as the save thread posts it, just before the user's click is handled.
TEST(ShellSession, AStopRequestAfterTheUserStoppedStartsNothing) {
    std::string why;
    if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    SingleCameraBed cam;
    ASSERT_TRUE(cam.ok()) << cam.error;
    QDir(OutDir()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(OutDir() + "/run"));
    ModalDriver driver;
    Client client;
    ASSERT_TRUE(client.Start());
    long id = 0;
    ASSERT_TRUE(ConnectListedCamera(client, &id));
    ASSERT_TRUE(StartLiveView(client, id));
    QLocalCfg* cfg = QLocalCfg::Instance();
    cfg->SetDataOutputFolder(OutDir() + "/run");
    auto saving = [&] {
        QCameraRef camera(id);
        return camera && (camera->IsRecord() || camera->IsCapturing());
    };
    const struct {
        int mode;
        const char* what;
        int dialogs;  // file dialogs the user's start opens
    } cases[] = {{0, "recording", 1}, {1, "continuous capture", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cfg->SetSaveMode(c.mode);
        const int dialogs = driver.fileDialogs;
        if (c.mode == 0) driver.files << OutDir() + "/first.raw";
        QTest::qWait(250);  // the tool bar ignores clicks for 200 ms after one
        client.Click(23);
        ASSERT_TRUE(WaitFor(saving, 15000)) << "started";
        ASSERT_TRUE(WaitFor([&] { return !QApplication::activeModalWidget(); }, 10000));
        // A new recording, were one offered, would take this name.
        driver.files = QStringList{OutDir() + "/second.raw"};
        QTest::qWait(250);
        std::thread([&] { client.central()->OnStopRecording(); }).join();
        client.Click(23);
        EXPECT_TRUE(WaitFor([&] { return !saving() && !QApplication::activeModalWidget(); }, 10000));
        QTest::qWait(500);  // a new start would show here
        EXPECT_FALSE(saving());
        EXPECT_EQ(driver.fileDialogs, dialogs + c.dialogs) << "no new recording was offered";
        EXPECT_FALSE(QFileInfo::exists(OutDir() + "/second.raw"));
        EXPECT_EQ(client.window->GetAction(23)->text(), "Start Recording");
        driver.files.clear();
    }
    cfg->SetSaveMode(0);
    client.Exit();
    cam.sim.reset();
}

// The save thread's turn, played by the test: whenever another thread gives the save buffer back,
// the save thread may take it for a queued frame. Here it fills it with bytes of no frame.
std::atomic<QCamera*> g_saveTurnCamera{nullptr};

void TakeSaveTurn(QMutex& mutex) {
    QCamera* camera = g_saveTurnCamera;
    if (!camera || &mutex != &camera->m_mutexSaveBuf) return;
    QMutexLocker lock(&mutex);
    if (camera->m_pSaveBuf) std::memset(camera->m_pSaveBuf, 0xEE, camera->m_nSaveBufLen);
}

// Three captures (Capture and Save, raw files) of a camera that has stopped, the save thread
// taking its turn at the save buffer each time it is given back. Each file must be the frame last
// received.
void CaptureBesideTheSaveThread(Client& client, ModalDriver& driver, QCamera* camera) {
    QByteArray latest;
    {
        QMutexLocker lock(&camera->m_mutexGrabBuf);
        ASSERT_NE(camera->m_pGrabBuf, nullptr);
        latest = QByteArray(reinterpret_cast<const char*>(camera->m_pGrabBuf),
                            int(std::min(camera->m_nGrabFrameSize.load(), camera->m_nGrabBufSize)));
    }
    ASSERT_EQ(latest.size(), 320 * 240);
    g_saveTurnCamera = camera;
    QTurnLock::s_pTurnEnded = TakeSaveTurn;
    struct EndTurns {
        ~EndTurns() {
            QTurnLock::s_pTurnEnded = nullptr;
            g_saveTurnCamera = nullptr;
        }
    } endTurns;
    for (int i = 1; i <= 3; ++i) {
        const QString file = QString("%1/capture%2.raw").arg(OutDir()).arg(i);
        driver.files << file;
        QTest::qWait(250);  // the tool bar ignores clicks for 200 ms after one
        client.Click(0);
        ASSERT_TRUE(WaitFor([&] { return driver.Saw("Images captured.") && !QApplication::activeModalWidget(); },
                            15000)) << file.toStdString();
        driver.seen.clear();
        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << file.toStdString();
        const QByteArray bytes = written.readAll();
        EXPECT_TRUE(bytes == latest) << file.toStdString() << ": " << bytes.size() << " bytes, "
                                     << bytes.count('\xEE') << " of them the save thread's, not the latest frame";
    }
}

// Capture and Save writes the frame last received, whatever the save thread does meanwhile: never
// what that thread put into the save buffer between the window's copy of the frame and its write.
TEST(ShellSession, ACaptureIsTheLatestFrameWhateverTheSaveThreadDoes) {
    std::string why;
    if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    SingleCameraBed cam;
    ASSERT_TRUE(cam.ok()) << cam.error;
    QDir(OutDir()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(OutDir()));
    ModalDriver driver;
    Client client;
    ASSERT_TRUE(client.Start());
    long id = 0;
    ASSERT_TRUE(ConnectListedCamera(client, &id));
    ASSERT_TRUE(StartLiveView(client, id));
    QTest::qWait(250);
    client.Click(22);  // stopped: the latest frame stays as it is
    {
        QCameraRef camera(id);
        ASSERT_TRUE(camera);
        ASSERT_TRUE(WaitFor([&] { return camera->GetCameraState() == 1; }, 10000));
        ASSERT_NO_FATAL_FAILURE(CaptureBesideTheSaveThread(client, driver, camera.get()));
    }
    client.Exit();
    cam.sim.reset();
}

// Where Setting > Feature puts the dialog, with a camera connected: its frame, the screen's free
// area, its title strip and its close button, on the screen.
struct FeatureDialogPlace {
    QRect shown, available, title, close;
};

::testing::AssertionResult OpenFeatureDialog(FeatureDialogPlace* place) {
    lm::gigesim::CameraOptions options = SingleCameraBed::Options();
    options.manufacturer = "Orvanex";  // one of the maker's own: the feature dialog is offered
    SingleCameraBed cam(options);
    if (!cam.ok()) return ::testing::AssertionFailure() << cam.error;
    ModalDriver driver;
    Client client;
    if (!client.Start()) return ::testing::AssertionFailure() << "the client did not start";
    long id = 0;
    if (const auto connected = ConnectListedCamera(client, &id); !connected) return connected;
    bool seen = false;
    driver.onDialog = [&](QDialog* d) {
        if (!qobject_cast<QClassifiedFeaturesWidget*>(d) || seen) return false;
        seen = true;
        place->shown = d->frameGeometry();
        place->available = QApplication::desktop()->availableGeometry(d);
        place->title = QRect(d->mapToGlobal(QPoint(0, 0)), QSize(d->width(), 34));
        // The close button is the title strip's image button.
        for (QImageButton* b : d->findChildren<QImageButton*>())
            if (b->isVisible() && b->mapTo(d, QPoint(0, 0)).y() < 34) place->close = QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
        d->done(0);
        return true;
    };
    if (!WaitFor([&] { return client.window->GetAction(29)->isEnabled(); }, 10000))
        return ::testing::AssertionFailure() << "Setting > Feature stays disabled";
    client.window->GetAction(29)->trigger();
    driver.onDialog = nullptr;
    client.Exit();
    cam.sim.reset();
    if (!seen) return ::testing::AssertionFailure() << "the dialog did not open";
    if (place->close.isNull()) return ::testing::AssertionFailure() << "no close button in the title strip";
    return ::testing::AssertionSuccess();
}

// Setting > Feature with a camera connected opens the dialog at its own 920 x 700, all of it
// within the screen's free area (the test is also run on a 1024 x 768 screen): laid out before
// its pages measured their room, it is not widened for room it has.
TEST(ShellSession, TheFeatureDialogOpensAtItsSizeOnTheScreen) {
    std::string why;
    if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    FeatureDialogPlace place;
    ASSERT_TRUE(OpenFeatureDialog(&place));
    const QRect& shown = place.shown;
    SCOPED_TRACE(QString("screen %1x%2").arg(place.available.width()).arg(place.available.height()).toStdString());
    EXPECT_EQ(shown.size(), QSize(920, 700));
    EXPECT_TRUE(place.available.contains(shown)) << "at " << shown.x() << "," << shown.y() << " " << shown.width()
                                                  << "x" << shown.height();
}

// On a screen smaller than the dialog (run on an 800 x 600 screen; skipped on a larger one) the
// dialog takes the screen's free area, and its title strip, by which it is moved, and its close
// button are on the screen: centred at its own size it would begin above and left of it.
TEST(ShellSession, TheFeatureDialogsTitleAndCloseButtonAreOnASmallScreen) {
    std::string why;
    if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    if (screen.width() >= 920 && screen.height() >= 700) GTEST_SKIP() << "the screen has room for the dialog";
    FeatureDialogPlace place;
    ASSERT_TRUE(OpenFeatureDialog(&place));
    const QRect& shown = place.shown;
    SCOPED_TRACE(QString("screen %1x%2, dialog %3x%4 at %5,%6")
                     .arg(place.available.width()).arg(place.available.height())
                     .arg(shown.width()).arg(shown.height()).arg(shown.x()).arg(shown.y()).toStdString());
    EXPECT_TRUE(place.available.contains(place.title)) << "the title strip";
    EXPECT_TRUE(place.available.contains(place.close)) << "the close button";
    EXPECT_EQ(shown.size(), QSize(920, 700).boundedTo(place.available.size()));
    EXPECT_TRUE(place.available.contains(shown));
}

// Camera > Export Features on the demo camera writes the settings a user set loads (its
// description marks them as UserSetLoad's), with their values; Import Features writes them
// back into the camera.
TEST(ShellSession, ExportAndImportCarryTheDemoCamerasSettings) {
    std::string why;
    if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    SingleCameraBed cam;
    ASSERT_TRUE(cam.ok()) << cam.error;
    QDir(OutDir()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(OutDir()));
    ModalDriver driver;
    Client client;
    ASSERT_TRUE(client.Start());
    long id = 0;
    ASSERT_TRUE(ConnectListedCamera(client, &id));
    auto width = [&] {
        QCameraRef camera(id);
        long long value = -1;
        if (camera) camera->GetIntegerNodePropertyValue("Width", &value);
        return value;
    };
    auto exposure = [&] {
        QCameraRef camera(id);
        float value = -1;
        if (camera) camera->GetFloatNodePropertyValue("ExposureTime", &value);
        return value;
    };
    {
        QCameraRef camera(id);
        ASSERT_TRUE(camera);
        ASSERT_TRUE(camera->SetIntegerNodePropertyValue("Width", 256));
        ASSERT_TRUE(camera->SetFloatNodePropertyValue("ExposureTime", 1234.0f));
    }
    const QString file = OutDir() + "/features.xml";
    driver.files << file;
    ASSERT_TRUE(WaitFor([&] { return client.window->GetAction(25)->isEnabled(); }, 10000));
    client.window->GetAction(25)->trigger();
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(file).size() > 0; }, 10000)) << "nothing exported";
    QTest::qWait(300);  // the file is written in one piece, then closed
    QFile exported(file);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(exported.readAll());
    for (const char* block : {"<Name>Width</Name>\r\n<Type>Integer</Type>\r\n<Value>256</Value>",
                              "<Name>ExposureTime</Name>\r\n<Type>Float</Type>\r\n<Value>1234.000000</Value>",
                              "<Name>PixelFormat</Name>", "<Name>TriggerMode</Name>", "<Name>Gain</Name>"})
        EXPECT_TRUE(text.contains(block)) << block << " not in\n" << text.toStdString();

    {
        QCameraRef camera(id);
        ASSERT_TRUE(camera);
        ASSERT_TRUE(camera->SetIntegerNodePropertyValue("Width", 320));
        ASSERT_TRUE(camera->SetFloatNodePropertyValue("ExposureTime", 5000.0f));
    }
    driver.files << file;
    client.window->GetAction(24)->trigger();
    EXPECT_TRUE(WaitFor([&] { return driver.Saw("Loading attributes completed."); }, 15000));
    EXPECT_EQ(width(), 256);
    EXPECT_FLOAT_EQ(exposure(), 1234.0f);
    client.Exit();
    cam.sim.reset();
}

// Exiting while the live view runs keeps the layout on screen before the exit: the next start
// shows the tool bar and the docks as they were, at the width the user dragged them to.
TEST(ShellSession, ExitWhileLiveKeepsTheLayout) {
    std::string why;
    if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    SingleCameraBed cam;
    ASSERT_TRUE(cam.ok()) << cam.error;
    ModalDriver driver;
    Client client;
    ASSERT_TRUE(client.Start());
    long id = 0;
    ASSERT_TRUE(ConnectListedCamera(client, &id));
    ASSERT_TRUE(StartLiveView(client, id));
    // The log dock in front and the left docks widened by dragging their separator, so the
    // layout saved is not the one a first start makes (the tab in front has the group's size).
    client.central()->Dock(2)->raise();
    QTest::qWait(200);
    QLumoCentralWindow* central = client.central();
    const int defaultWidth = central->Dock(2)->width();
    DragDockSeparator(client, 150);
    const int widened = central->Dock(2)->width();
    ASSERT_GE(widened, defaultWidth + 100) << "the separator drag did not widen the docks";
    const QByteArray shownState = client.central()->saveState(0);

    // As the program exits: the event loop runs on after the window closed, until it ends.
    ASSERT_TRUE(client.window->close());
    QTest::qWait(1000);
    client.window.reset();
    ClearLumo();
    EXPECT_TRUE(driver.Saw("Exit the client?"));
    EXPECT_EQ(QSettings(AppDir() + "/LocalConfig.ini", QSettings::IniFormat).value("View/ViewShowFlage").toInt(), 7);
    EXPECT_EQ(QSettings("Software Inc.", "Icon Editor").value("mainWindow/state").toByteArray(), shownState);

    ASSERT_TRUE(client.Start());
    QTest::qWait(200);
    EXPECT_FALSE(client.toolBar()->isHidden());
    EXPECT_TRUE(client.toolBar()->isVisible());
    for (int dock : {0, 1, 2}) {
        EXPECT_FALSE(client.central()->Dock(dock)->isHidden()) << "dock " << dock;
        EXPECT_TRUE(client.central()->Dock(dock)->isVisibleTo(client.central())) << "dock " << dock;
    }
    EXPECT_TRUE(client.central()->Dock(3)->isHidden());
    EXPECT_EQ(client.central()->saveState(0), shownState);
    EXPECT_EQ(client.central()->Dock(2)->width(), widened) << "the docks' width set by the user";
    client.central()->Dock(1)->raise();
    QTest::qWait(200);
    EXPECT_EQ(client.central()->Dock(1)->width(), widened) << "the Feature dock's width";
    client.Exit();
    cam.sim.reset();
}

// A camera connected and not live: the pane names it, and its render window covers the preview
// with the idle picture however the docks beside it are resized (it was a 1 pixel sliver on a
// blank preview without a title until live started). After a live view the last frame stays in
// the fit view through the same resizing.
TEST(ShellSession, DocksResizedWhileConnectedAndNotLiveKeepThePane) {
    std::string why;
    if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    SingleCameraBed cam;
    ASSERT_TRUE(cam.ok()) << cam.error;
    QDir().mkpath(ShotsDir());
    ModalDriver driver;
    Client client;
    ASSERT_TRUE(client.Start());
    long id = 0;
    ASSERT_TRUE(ConnectListedCamera(client, &id));
    QString name;
    {
        QCameraRef camera(id);
        ASSERT_TRUE(camera);
        name = camera.Name(true);
    }
    QRenderWidget* pane = client.central()->RenderWidget();
    QPreviewWidget* preview = client.preview();
    QWidget* renderWindow = preview->RenderWindow();

    for (int dx : {120, -200, 80}) {
        SCOPED_TRACE(dx);
        const int before = preview->width();
        DragDockSeparator(client, dx);
        ASSERT_NE(preview->width(), before) << "the separator drag did not resize the pane";
        const QRect shown = renderWindow->geometry();
        EXPECT_EQ(shown, preview->rect()) << "the render window covers the preview: it lies at " << shown.x() << ","
                                          << shown.y() << " " << shown.width() << "x" << shown.height();
        EXPECT_EQ(pane->TitleBar()->Title().toStdString(), name.toStdString());
        EXPECT_GT(DistinctValuesOnScreen(preview), 8) << "the idle picture, not a blank preview";
    }
    Shot("resized-connected");

    // Live, then stopped: the last frame's fit view (4:3 in the preview) follows each resize.
    ASSERT_TRUE(StartLiveView(client, id));
    ASSERT_TRUE(WaitFor([&] { return preview->FrameWidth() == 320; }, 20000));
    client.Click(22);
    ASSERT_TRUE(WaitFor([&] { QCameraRef camera(id); return camera && !camera->IsShotting(); }, 10000));
    for (int dx : {150, -150}) {
        SCOPED_TRACE(dx);
        DragDockSeparator(client, dx);
        const QRect shown = renderWindow->geometry();
        EXPECT_TRUE(shown.width() == preview->width() || shown.height() == preview->height()) << shown.width() << "x"
                                                                                              << shown.height();
        EXPECT_NEAR(double(shown.width()) / shown.height(), 320.0 / 240.0, 0.02);
        EXPECT_EQ(pane->TitleBar()->Title().toStdString(), name.toStdString());
    }
    Shot("resized-stopped");
    client.Exit();
    cam.sim.reset();
}

// From the press of the live-view button until the running camera has measured them, the
// acquisition rate, image count and bandwidth show their reset texts: never a figure of the run
// before, nor a rate of 0 while the camera streams at 25 fps (a rate of 0 is believed only after
// a second without frames). Seen at the first start and at a restart, with every item shown.
TEST(ShellSession, StatusItemsShowNoFigureBeforeTheRunningCameraMeasuredIt) {
    std::string why;
    if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    SingleCameraBed cam;
    ASSERT_TRUE(cam.ok()) << cam.error;
    ModalDriver driver;
    Client client;
    ASSERT_TRUE(client.Start());
    long id = 0;
    ASSERT_TRUE(ConnectListedCamera(client, &id));
    QRenderWidget* pane = client.central()->RenderWidget();
    QPrevStatusBar* bar = pane->StatusBar();
    enum { kRate = 1, kImages = 2, kBandwidth = 3 };
    const QString resetText[] = {"", "AcquisitionRate: --fps", "Image: --", "BW: --"};
    const QString unmeasured[] = {"", "AcquisitionRate: --fps", "", "BW: --"};
    const QString head[] = {"", "AcquisitionRate:", "Image:", "BW:"};
    // The figure an item shows after its head, or -1 for none.
    auto figure = [&](int item, const QString& text) {
        static const QRegularExpression number("^[0-9]+(\\.[0-9]+)?");
        const QRegularExpressionMatch m = number.match(text.mid(head[item].size()));
        return text.startsWith(head[item]) && m.hasMatch() ? m.captured(0).toDouble() : -1.0;
    };

    // The camera's frame count, sampled as the event loop runs: a stream that stalled for a second.
    QElapsedTimer clock;
    clock.start();
    std::vector<std::pair<qint64, long>> frames;
    auto count = [&] {
        QCameraRef camera(id);
        return camera ? camera->GetRecvFrameNum() : -1;
    };
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { frames.emplace_back(clock.elapsed(), count()); });
    sampler.start(10);
    auto stalledForASecond = [&](qint64 at, long now) {
        for (auto it = frames.rbegin(); it != frames.rend(); ++it)
            if (it->first <= at - 1000) return it->second == now;
        return false;
    };
    // Every text an item takes, with whether the camera grabbed then.
    QStringList faults;
    for (int item : {kRate, kImages, kBandwidth}) {
        QObject::connect(bar->Item(item), &QLineEdit::textChanged, [&, item](const QString& text) {
            QCameraRef camera(id);
            const bool grabbing = camera && camera->IsShotting();
            const QString what = QString("item %1 \"%2\" %3").arg(item).arg(text).arg(grabbing ? "grabbing" : "not grabbing");
            if (!grabbing) {
                if (text != resetText[item]) faults << what;
                return;
            }
            if (item == kImages || text == unmeasured[item]) return;
            if (figure(item, text) <= 0 && !stalledForASecond(clock.elapsed(), count())) faults << what;
        });
    }
    // Over a second and a half of this run streamed, and the figures shown.
    auto measured = [&] {
        if (count() < 40) return false;
        for (int item : {kRate, kBandwidth})
            if (figure(item, bar->Item(item)->text()) <= 0) return false;
        return true;
    };
    ASSERT_TRUE(StartLiveView(client, id));
    EXPECT_TRUE(WaitFor(measured, 20000)) << bar->Item(kRate)->text().toStdString();
    QTest::mouseClick(bar->ExpandButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return pane->Chooser()->isVisible(); }, 5000));
    if (!pane->Chooser()->Box(13)->isChecked()) pane->Chooser()->Box(13)->click();
    QTest::mouseClick(bar->ExpandButton(), Qt::LeftButton);
    QTest::qWait(250);  // the button ignores clicks for 200 ms after one
    client.Click(22);
    ASSERT_TRUE(WaitFor([&] {
        QCameraRef camera(id);
        return camera && !camera->IsShotting();
    }, 20000)) << "live view not stopped";
    ASSERT_TRUE(StartLiveView(client, id));
    for (int item : {kRate, kImages, kBandwidth}) EXPECT_FALSE(bar->Item(item)->isHidden()) << "item " << item;
    EXPECT_TRUE(WaitFor(measured, 20000)) << bar->Item(kRate)->text().toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    sampler.stop();
    client.Exit();
    cam.sim.reset();
}

// A language switch leaves nothing in the other language. With a camera open and live, every
// status item on, the item chooser open, every dock shown and a feature described, the user
// chooses Chinese and then English from the menu; once the switch has been handled, every text
// of the windows is in the language chosen, apart from the camera's own texts and the log's
// messages.
TEST(ShellSession, LanguageSwitchLeavesNoTextInTheOtherLanguage) {
    std::string why;
    if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    // A Boolean and an Integer with tool tips: their items carry their description as one.
    QDir().mkpath(OutDir());
    const QString description = OutDir() + "/language-camera.xml";
    {
        const std::vector<uint8_t> own = lm::gigesim::builtinDescription();
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(QByteArray(reinterpret_cast<const char*>(own.data()), int(own.size()))));
        for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.attribute("Name") != "Width" && e.attribute("Name") != "AcquisitionFrameRateEnable") continue;
            QDomElement tip = doc.createElement("ToolTip");
            tip.appendChild(doc.createTextNode(e.attribute("Name")));
            e.insertBefore(tip, e.firstChild());
        }
        QFile file(description);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(doc.toByteArray());
    }
    lm::gigesim::CameraOptions options = SingleCameraBed::Options();
    options.descriptionFile = description.toStdString();
    SingleCameraBed cam(options);
    ASSERT_TRUE(cam.ok()) << cam.error;
    ModalDriver driver;
    Client client;
    ASSERT_TRUE(client.Start());
    long id = 0;
    ASSERT_TRUE(ConnectListedCamera(client, &id));
    ASSERT_TRUE(StartLiveView(client, id));

    QLumoCentralWindow* central = client.central();
    central->Dock(3)->show();
    QRenderWidget* pane = central->RenderWidget();
    QTest::mouseClick(pane->StatusBar()->ExpandButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return pane->Chooser()->isVisible(); }, 5000));
    if (!pane->Chooser()->Box(13)->isChecked()) pane->Chooser()->Box(13)->click();
    // The feature tree open to its leaves, with its values read and one feature described.
    central->Dock(1)->raise();
    QFeaturesWidget* features = central->Dock(1)->findChild<QFeaturesWidget*>();
    ASSERT_NE(features, nullptr);
    ASSERT_TRUE(WaitFor([&] {
        QTreeWidgetItem* flag = features->FeatureItems().value("AcquisitionFrameRateEnable");
        return flag && features->FeatureTree()->itemWidget(flag, 1) && !flag->toolTip(1).isEmpty();
    }, 20000)) << "feature values not read";
    features->FeatureTree()->expandAll();
    client.Select(features->FeatureItems().value("Width"));
    ASSERT_TRUE(features->DescriptionPane()->toPlainText().contains("Width"));
    QTest::qWait(300);

    // A continuous capture that saves nothing: the title strip says what runs.
    QDir().mkpath(OutDir() + "/language");
    QLocalCfg::Instance()->SetSaveMode(1);
    QLocalCfg::Instance()->SetDataOutputFolder(OutDir() + "/language");
    QLocalCfg::Instance()->SetImgSaveSpanFrames(1000000);
    client.Click(23);
    ASSERT_TRUE(WaitFor([&] {
        QCameraRef camera(id);
        return camera && camera->IsCapturing();
    }, 10000));
    ASSERT_EQ(pane->TitleBar()->TimeText(), "Capturing...");

    const EnglishTexts english(CatalogTexts());
    ASSERT_GT(english.size(), 300u);
    const QSet<QString> camera = CameraTexts(id);
    ASSERT_TRUE(camera.contains("Width"));
    auto check = [&](bool bChinese) {
        const QStringList left = OtherLanguage(WindowTexts(), bChinese, english, camera);
        EXPECT_TRUE(left.isEmpty()) << (bChinese ? "English" : "Chinese") << " after the switch:\n"
                                    << left.join('\n').toStdString();
    };
    // Checked as soon as the switch has been handled, with nothing else in between: no timer,
    // no answer of another thread renews a text before the check sees it.
    auto choose = [&](int nLanguage, bool bCheck) {
        ChooseFromMenu(client.window.get(), nLanguage == 1 ? 34 : 33, [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
            if (bCheck) {
                check(nLanguage == 1);
                // Described again in the new language, not left blank.
                EXPECT_TRUE(features->DescriptionPane()->toPlainText().contains("Width"));
            }
        });
        ASSERT_EQ(central->Language(), nLanguage);
    };
    check(false);
    choose(1, true);
    Shot("14-language-zh_CN");
    // The feature tree read again and a feature described in Chinese, then back to English.
    QSignalSpy read(features, &QFeaturesWidget::SigFeaturesUpdated);
    features->OnBtnRefresh();
    ASSERT_TRUE(read.wait(20000)) << "feature values not read again";
    client.Select(features->FeatureItems().value("Width"));
    choose(0, true);
    Shot("15-language-en");
    QTest::qWait(250);  // the button ignores clicks for 200 ms after one
    client.Click(23);
    ASSERT_TRUE(WaitFor([&] { return driver.Saw("No picture saved."); }, 10000));

    // Switched while the live view is stopped, then live again with the pointer away from the
    // view: the status items start from the texts they were reset to.
    auto live = [&](bool bOn) {
        QTest::qWait(250);  // the button ignores clicks for 200 ms after one
        client.Click(22);
        ASSERT_TRUE(WaitFor([&] {
            QCameraRef camera(id);
            return camera && camera->IsShotting() == bOn && (!bOn || pane->StatusBar()->Item(4)->text() == "320 * 240");
        }, 20000)) << (bOn ? "no live view" : "live view not stopped");
    };
    QCursor::setPos(central->Dock(0)->mapToGlobal(central->Dock(0)->rect().center()));
    for (int language : {1, 0}) {
        live(false);
        choose(language, false);
        live(true);
        check(language == 1);
    }
    client.Exit();
    cam.sim.reset();
}

// The Feature dock's tree shows the "Value" title and every editor on show whole, without scrolling
// sideways (the dock has room for both columns).
void ExpectBothColumnsShown(QFeaturesWidget* features, const std::string& what) {
    QTreeWidgetEx* tree = features->FeatureTree();
    QHeaderView* header = tree->header();
    const auto editorsWhole = [&] {
        for (QWidget* editor : tree->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!editor->isVisible()) continue;
            const int asked = qBound(editor->minimumWidth(), editor->sizeHint().width(), editor->maximumWidth());
            if (editor->width() < asked || editor->geometry().right() >= tree->viewport()->width()) return false;
        }
        return true;
    };
    const auto shown = [&] {
        return tree->horizontalScrollBar()->maximum() == 0 && header->sectionSize(1) >= header->sectionSizeHint(1) &&
               editorsWhole();
    };
    EXPECT_TRUE(WaitFor(shown, 5000)) << what << ": columns " << tree->columnWidth(0) << " + " << tree->columnWidth(1)
                                      << " in " << tree->viewport()->width() << ", the Value title asks "
                                      << header->sectionSizeHint(1) << (editorsWhole() ? "" : ", editors cut");
}

// Clicks the tab of the left dock group that bears the title; whether it is then in front.
bool ChooseTab(QLumoCentralWindow* central, const QString& title) {
    for (QTabBar* bar : central->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isVisible() && bar->tabText(i) == title) {
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(i).center());
                return bar->currentIndex() == i;
            }
    return false;
}

// Once a camera is open and the Feature tab chosen, no category opened, the dock holds both
// columns of the tree: on a first start, where the docks take the width they ask for, and on a
// start with a saved layout narrower than the columns, where the dock widens for the new tree and
// again when a category's editors need more. A width the user drags the docks to stays through
// changes of tab.
TEST(ShellSession, FeatureDockShowsBothColumnsOnceACameraOpens) {
    std::string why;
    if (!lm::netns::NetnsBed::supported(&why)) GTEST_SKIP() << why;
    lm::gigesim::CameraOptions options;
    options.serial = "SESSION1";
    options.manufacturer = "Orvanex";  // a name wider than the name column is planned, as in the demo
    SingleCameraBed cam(options);
    ASSERT_TRUE(cam.ok()) << cam.error;
    ModalDriver driver;
    driver.onDialog = [](QDialog* d) { return d->inherits("QLoadingDlg"); };  // the tree's reading ends it
    int narrowed = 0;
    for (bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved layout" : "first start");
        Client client;
        ASSERT_TRUE(client.Start());
        QLumoCentralWindow* central = client.central();
        QDockWidgetEx* dock = central->Dock(1);
        auto* features = qobject_cast<QFeaturesWidget*>(dock->widget());
        ASSERT_NE(features, nullptr);
        if (saved) {
            EXPECT_EQ(dock->width(), narrowed) << "the width the user left";
        }
        ASSERT_TRUE(ChooseTab(central, "Device"));
        long id = 0;
        ASSERT_TRUE(ConnectListedCamera(client, &id));
        ASSERT_TRUE(WaitFor([&] { return features->RootItem() && !features->FeaturesReader()->isRunning(); }, 30000));
        QTest::qWait(200);
        ASSERT_TRUE(ChooseTab(central, "Feature"));
        ASSERT_TRUE(central->rect().intersects(dock->geometry())) << "the Feature dock is not in front";
        ExpectBothColumnsShown(features, "the tree built for the camera");

        if (!saved) {
            // Narrowed by the user below what the columns take: kept through changes of tab.
            DragDockSeparator(client, 290 - dock->width());
            narrowed = dock->width();
            ASSERT_LT(narrowed, dock->sizeHint().width()) << "the separator drag did not narrow the docks";
            ASSERT_TRUE(ChooseTab(central, "Device"));
            QTest::qWait(200);
            ASSERT_TRUE(ChooseTab(central, "Feature"));
            QTest::qWait(500);
            EXPECT_EQ(dock->width(), narrowed) << "the width the user gave after changes of tab";
        } else {
            QTreeWidgetItem* category = features->FeatureItems().value("DeviceControl");
            ASSERT_NE(category, nullptr);
            client.Open(category);  // a double click opens it
            ASSERT_TRUE(WaitFor([&] { return features->FeatureTree()->itemWidget(category->child(0), 1) &&
                                             features->FeatureTree()->itemWidget(category->child(0), 1)->isVisible(); },
                                5000))
                << "no editor on show";
            ExpectBothColumnsShown(features, "a category opened");
        }
        client.Exit();
    }
    cam.sim.reset();
}

}  // namespace

::testing::Environment* const g_app = [] {
    // Settings of the window layout go to the build tree, not the user's home.
    qputenv("XDG_CONFIG_HOME", (QFileInfo("/proc/self/exe").symLinkTarget().section('/', 0, -2) + "/config").toLocal8Bit());
    ::testing::UnitTest::GetInstance()->listeners().Append(new HangReport(std::chrono::seconds(120)));
    return ::testing::AddGlobalTestEnvironment(new QtTestApp(false));
}();
