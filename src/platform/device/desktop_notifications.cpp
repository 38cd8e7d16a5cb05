/*
 * Keeps reminders in memory and in the progress store, and shows each one when its time comes. The
 * constructor fills pending_ from the store and, once, from the old text file. After that
 * sendNotification adds to pending_ and simulate takes due entries out, and both write the whole
 * list back through save, so the store follows the memory. A due reminder goes to the desktop
 * service first and to a toast in the game if that declines.
 */
#include "platform/device/desktop_notifications.h"

#if defined(TQ_HAVE_LIBNOTIFY)
#include <libnotify/notify.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace tq::device {

namespace {

using Clock = std::chrono::system_clock;

// The old file's records are tab-separated; tabs, line breaks and backslashes
// in texts are escaped.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is. An unknown
        // escape loses only its backslash, which is also how a doubled backslash becomes one.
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
        // The line is split before unescaping, so an escaped tab inside a text can't end a field.
        // Even an empty line yields one field, so callers may read the first without a size check.
        out.push_back(unescape(line.substr(start, tab == std::string::npos ? tab : tab - start)));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}
bool toInt(const std::string& s, long long& out) {
    try {
        std::size_t used = 0;
        out = std::stoll(s, &used);
        // stoll stops quietly at the first non-digit, so "12x" is caught by comparing the
        // characters used. Text without a number and values out of range throw, and end up as
        // false too.
        return used == s.size();
    } catch (...) {
        return false;
    }
}
long long toSeconds(std::chrono::system_clock::time_point t) {
    // Drops the fraction of a second, so a reminder reloaded by a later run can fall due up to a
    // second earlier than the one held in memory.
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

std::shared_ptr<DesktopNotifications> DesktopNotifications::install(Engine& engine, Options options) {
    // One object plays both parts: the game reaches it as LocalNotifications, and the engine runs
    // it as a system so that due reminders are noticed.
    auto n = std::make_shared<DesktopNotifications>(engine, std::move(options));
    engine.provide<LocalNotifications>(n);
    engine.addSystem(n, systemOrder::kNotifications);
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
    // The store's reminders come first, so that the carry-over can see which ids are already
    // taken.
    for (const StoredReminder& r : engine_.store().reminders())
        pending_.push_back({r.id, Clock::time_point(std::chrono::seconds(r.fireTime)), r.channel,
                            r.title, r.text});
    carryOverOldFile();
}

// Once: the reminders of the old text file join the store; the file itself
// is never written or removed (an older version may still read it).
void DesktopNotifications::carryOverOldFile() {
    ProgressStore& store = engine_.store();
    if (options_.oldFile.empty() || store.getInt(kCarriedOverKey, 0) != 0) return;
    std::ifstream in(options_.oldFile);
    // The key stays unset here, so a file that appears before a later run is still carried over.
    if (!in) return;  // never had one
    std::string line;
    int bad = 0, carried = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const auto f = fields(line);
        long long a = 0, b = 0, c = 0;
        // Channel lines are parsed only to tell well-formed ones from damaged ones; their contents
        // are dropped.
        if (f[0] == "channel" && f.size() == 6 && toInt(f[4], a) && toInt(f[5], b)) {
            continue;  // channels are registered again by every run
        } else if (f[0] == "reminder" && f.size() == 6 && toInt(f[1], a) && toInt(f[2], c) &&
                   a >= 1 && a <= INT32_MAX && c >= StoredReminder::kEarliest &&
                   c <= StoredReminder::kLatest) {
            // The range test above makes this narrowing exact.
            const int id = static_cast<int>(a);
            // The entry already held wins, whether it came from the store or from an earlier line
            // of the file with the same id.
            if (std::any_of(pending_.begin(), pending_.end(),
                            [&](const Pending& p) { return p.id == id; }))
                continue;  // already there
            pending_.push_back({id, Clock::time_point(std::chrono::seconds(c)), f[3], f[4], f[5]});
            ++carried;
        } else {
            // A damaged line costs only itself: reading goes on, and one log entry gives the
            // total.
            ++bad;
        }
    }
    if (bad)
        engine_.log().error("notifications: skipped " + std::to_string(bad) +
                            " unreadable or out-of-range line(s) of \"" +
                            options_.oldFile.string() + "\"");
    // The reminders are handed to the store before the key is set. The other way round, a stop in
    // between could mark the file as done with its reminders lost.
    if (carried) save();
    store.setInt(kCarriedOverKey, 1);
    engine_.log().info("notifications: carried " + std::to_string(carried) +
                       " reminder(s) over from \"" + options_.oldFile.string() +
                       "\" into the progress store; that file is no longer used");
}

void DesktopNotifications::save() {
    // Always the complete list, never a difference: a reminder leaves the store by being absent
    // from pending_ at the next save.
    std::vector<StoredReminder> out;
    out.reserve(pending_.size());
    for (const auto& p : pending_)
        out.push_back({p.id, toSeconds(p.fireTime), p.channel, p.title, p.text});
    engine_.store().setReminders(std::move(out));
}

// One past the highest id, or the lowest free one once ids reach the top.
int DesktopNotifications::nextFreeId() const {
    // Wider than int, so that adding one to the highest id can't overflow. With nothing pending
    // the first id is 1, which leaves 0 free to mean "not scheduled".
    long long highest = 0;
    for (const Pending& p : pending_) highest = std::max<long long>(highest, p.id);
    if (highest < INT32_MAX) return static_cast<int>(highest + 1);
    std::vector<int> ids;
    for (const Pending& p : pending_) ids.push_back(p.id);
    std::sort(ids.begin(), ids.end());
    int id = 1;
    // Walks the sorted ids until one lies beyond the candidate, which is then a gap: 1, 2, 5 and
    // INT32_MAX give 3.
    for (int used : ids) {
        if (used > id) break;
        if (used == id) ++id;
    }
    return id;
}

void DesktopNotifications::registerChannel(const NotificationChannel& channel) {
    auto it = std::find_if(channels_.begin(), channels_.end(),
                           [&](const NotificationChannel& c) { return c.id == channel.id; });
    // Registering a known id again replaces the whole channel, so ids in channels_ stay unique.
    if (it != channels_.end())
        *it = channel;
    else
        channels_.push_back(channel);
}

int DesktopNotifications::sendNotification(const Notification& n, const std::string& channelId) {
    if (std::none_of(channels_.begin(), channels_.end(),
                     [&](const NotificationChannel& c) { return c.id == channelId; }))
        engine_.log().errorOnce("notifications.channel." + channelId,
                                "notifications: no channel \"" + channelId +
                                    "\" is registered; the notification is kept anyway");
    // The same limits as for the old file, so whatever is saved here is within the range the
    // store's reminders use. A time already past but within them is accepted and falls due at the
    // next simulate.
    const auto seconds = toSeconds(n.fireTime);
    if (seconds < StoredReminder::kEarliest || seconds > StoredReminder::kLatest) {
        engine_.log().errorOnce("notifications.time",
                                "notifications: a reminder for a time before 1970 or after 2200 "
                                "is not scheduled");
        return 0;
    }
    // Only these values of the notification are kept; its other properties play no part in this
    // backend.
    Pending p{nextFreeId(), n.fireTime, channelId, n.title, n.text};
    pending_.push_back(p);
    save();
    return p.id;
}

void DesktopNotifications::simulate(Engine& e) {
    if (toast_) {
        // Unscaled time, so slowing or pausing the game's time doesn't hold the toast on screen.
        toastLeft_ -= e.time().unscaledDeltaTime;
        if (toastLeft_ <= 0.0) e.destroy(toast_.get());
    }
    if (pending_.empty()) return;
    const auto now = e.clock().now();
    std::vector<Pending> due;
    std::erase_if(pending_, [&](const Pending& p) {
        if (p.fireTime > now) return false;
        // Copied out before erase_if removes the entry, since show needs it afterwards. Due
        // reminders keep the order of the list, not of their times.
        due.push_back(p);
        return true;
    });
    // Most frames end here or earlier, without writing to the store.
    if (due.empty()) return;
    // Saved before anything is shown, so a failure while showing can't bring the same reminder
    // back in the next run.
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
    // The service is set up when the first reminder falls due, and only once. If that fails,
    // desktopReady_ stays false and later reminders go straight to the toast.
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
    // The && keeps a null notification from being passed on; err then stays null and the log says
    // "no answer".
    const bool ok = n && notify_notification_show(n, &err);
    if (!ok) {
        engine_.log().errorOnce("notifications.show",
                                std::string("notifications: the desktop did not show a reminder (") +
                                    (err ? err->message : "no answer") + "); reminders show in the game");
        // One failed reminder turns the service off for the rest of the run, so later ones don't
        // wait on it again.
        desktopReady_ = false;
    }
    // Freed only now because the log text above reads err->message.
    if (err) g_error_free(err);
    if (n) g_object_unref(n);
    return ok;
#endif
}

void DesktopNotifications::showToast(const Pending& p) {
    Engine& e = engine_;
    // There is one toast at a time; a newer reminder replaces the one still showing.
    if (toast_) e.destroy(toast_.get());
    GameObject& root = e.createObject("ReminderToast");
    // Keeps the toast alive when another scene is loaded during its few seconds.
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
    // Hands the toast to simulate, which counts the time down and destroys it.
    toast_ = &root;
    toastLeft_ = options_.toastSeconds;
}

}  // namespace tq::device
