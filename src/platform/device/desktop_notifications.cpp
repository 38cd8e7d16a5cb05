#include "platform/device/desktop_notifications.h"

#if defined(TQ_HAVE_LIBNOTIFY)
#include <libnotify/notify.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/engine/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tq::device {

namespace {

// Records are tab-separated; tabs, line breaks and backslashes in texts are escaped.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char n = s[++i];
        out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    }
    return out;
}
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        out.push_back(unescape(line.substr(start, tab == std::string::npos ? tab : tab - start)));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}
bool toInt(const std::string& s, long long& out) {
    try {
        std::size_t used = 0;
        out = std::stoll(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}
long long toSeconds(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

std::shared_ptr<DesktopNotifications> DesktopNotifications::install(Engine& engine, Options options) {
    auto n = std::make_shared<DesktopNotifications>(engine, std::move(options));
    engine.provide<LocalNotifications>(n);
    engine.addSystem(n, 860);
    return n;
}

DesktopNotifications::DesktopNotifications(Engine& engine, Options options)
    : engine_(engine), options_(std::move(options)) {
    load();
}

DesktopNotifications::~DesktopNotifications() {
#if defined(TQ_HAVE_LIBNOTIFY)
    if (desktopReady_) notify_uninit();
#endif
}

void DesktopNotifications::load() {
    if (options_.file.empty()) return;
    std::ifstream in(options_.file);
    if (!in) return;  // no reminders yet
    std::string line;
    int bad = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const auto f = fields(line);
        long long a = 0, b = 0, c = 0;
        if (f[0] == "channel" && f.size() == 6 && toInt(f[4], a) && toInt(f[5], b)) {
            NotificationChannel ch;
            ch.id = f[1];
            ch.name = f[2];
            ch.description = f[3];
            ch.importance = static_cast<int>(a);
            ch.lockScreenVisibility = static_cast<int>(b);
            channels_.push_back(ch);
        } else if (f[0] == "reminder" && f.size() == 6 && toInt(f[1], a) && toInt(f[2], c)) {
            Pending p;
            p.id = static_cast<int>(a);
            p.fireTime = std::chrono::system_clock::time_point(std::chrono::seconds(c));
            p.channel = f[3];
            p.title = f[4];
            p.text = f[5];
            nextId_ = std::max(nextId_, p.id + 1);
            pending_.push_back(p);
        } else {
            ++bad;
        }
    }
    if (bad)
        engine_.log().error("notifications: skipped " + std::to_string(bad) +
                            " unreadable line(s) of \"" + options_.file.string() + "\"");
}

void DesktopNotifications::save() {
    if (options_.file.empty()) return;
    std::ostringstream out;
    for (const auto& ch : channels_)
        out << "channel\t" << escape(ch.id) << '\t' << escape(ch.name) << '\t'
            << escape(ch.description) << '\t' << ch.importance << '\t' << ch.lockScreenVisibility
            << '\n';
    for (const auto& p : pending_)
        out << "reminder\t" << p.id << '\t' << toSeconds(p.fireTime) << '\t' << escape(p.channel)
            << '\t' << escape(p.title) << '\t' << escape(p.text) << '\n';
    // Written aside and renamed over, so a crash leaves the old file or the new one.
    const auto tmp = options_.file.string() + ".tmp";
    std::error_code ec;
    {
        std::ofstream f(tmp, std::ios::trunc);
        f << out.str();
        f.flush();
        if (!f) ec = std::make_error_code(std::errc::io_error);
    }
    if (!ec) std::filesystem::rename(tmp, options_.file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        engine_.log().errorOnce("notifications.file",
                                "notifications: cannot keep reminders in \"" +
                                    options_.file.string() + "\"; they last for this run only");
    }
}

void DesktopNotifications::registerChannel(const NotificationChannel& channel) {
    auto it = std::find_if(channels_.begin(), channels_.end(),
                           [&](const NotificationChannel& c) { return c.id == channel.id; });
    if (it != channels_.end())
        *it = channel;
    else
        channels_.push_back(channel);
    save();
}

int DesktopNotifications::sendNotification(const Notification& n, const std::string& channelId) {
    if (std::none_of(channels_.begin(), channels_.end(),
                     [&](const NotificationChannel& c) { return c.id == channelId; }))
        engine_.log().errorOnce("notifications.channel." + channelId,
                                "notifications: no channel \"" + channelId +
                                    "\" is registered; the notification is kept anyway");
    Pending p{nextId_++, n.fireTime, channelId, n.title, n.text};
    pending_.push_back(p);
    save();
    return p.id;
}

void DesktopNotifications::simulate(Engine& e) {
    if (toast_) {
        toastLeft_ -= e.time().unscaledDeltaTime;
        if (toastLeft_ <= 0.0) e.destroy(toast_.get());
    }
    if (pending_.empty()) return;
    const auto now = e.clock().now();
    std::vector<Pending> due;
    std::erase_if(pending_, [&](const Pending& p) {
        if (p.fireTime > now) return false;
        due.push_back(p);
        return true;
    });
    if (due.empty()) return;
    save();
    for (const Pending& p : due) show(p);
}

void DesktopNotifications::show(const Pending& p) {
    if (showOnDesktop(p)) {
        lastShown_ = "desktop";
        return;
    }
    showToast(p);
    lastShown_ = "toast";
}

bool DesktopNotifications::showOnDesktop(const Pending& p) {
    if (!options_.useDesktopService) return false;
#if !defined(TQ_HAVE_LIBNOTIFY)
    // A browser page has no notification service we use: the toast shows it.
    (void)p;
    return false;
#else
    if (!desktopTried_) {
        desktopTried_ = true;
        // Without a session bus the service cannot answer; asking would only
        // spend the frame finding that out.
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
            engine_.log().info("notifications: no desktop session bus; reminders show in the game");
            return false;
        }
        desktopReady_ = notify_init("Timberline Quarry");
        if (!desktopReady_)
            engine_.log().error("notifications: the desktop notification service did not start; "
                                "reminders show in the game");
    }
    if (!desktopReady_) return false;
    NotifyNotification* n = notify_notification_new(p.title.c_str(), p.text.c_str(), nullptr);
    GError* err = nullptr;
    const bool ok = n && notify_notification_show(n, &err);
    if (!ok) {
        engine_.log().errorOnce("notifications.show",
                                std::string("notifications: the desktop did not show a reminder (") +
                                    (err ? err->message : "no answer") + "); reminders show in the game");
        desktopReady_ = false;
    }
    if (err) g_error_free(err);
    if (n) g_object_unref(n);
    return ok;
#endif
}

void DesktopNotifications::showToast(const Pending& p) {
    Engine& e = engine_;
    if (toast_) e.destroy(toast_.get());
    GameObject& root = e.createObject("ReminderToast");
    e.dontDestroyOnLoad(root);
    root.addComponent<ui::Canvas>().sortOrder = 5500;
    GameObject& box = e.createObject("Box", &root.transform());
    box.addComponent<ui::RectTransform>().place(ui::anchor::kTop, {560.f, 86.f}, {0.f, 70.f});
    auto& bg = box.addComponent<ui::Image>();
    bg.color = Vec4(0.10f, 0.12f, 0.12f, 0.92f);
    bg.raycastTarget = false;
    auto line = [&](const char* name, const std::string& s, float size, float y, ui::FontFace face) {
        GameObject& o = e.createObject(name, &box.transform());
        o.addComponent<ui::RectTransform>().place(ui::anchor::kTop, {520.f, 34.f}, {0.f, y});
        auto& t = o.addComponent<ui::Text>();
        t.text = s;
        t.fontSize = size;
        t.face = face;
        t.alignment = ui::Align::MiddleCenter;
    };
    line("Title", p.title, 24.f, 8.f, ui::FontFace::Bold);
    line("Text", p.text, 20.f, 44.f, ui::FontFace::Regular);
    toast_ = &root;
    toastLeft_ = options_.toastSeconds;
}

}  // namespace tq::device
