/*
 * Runs posted tasks, delayed tasks and descriptor watches on one GLib context. Posted tasks wait
 * in a queue that a custom source drains in batches, while each timer and each watch is a GLib
 * source of its own, recorded in sources_. The mutex guards the queue, the table and the flags,
 * and is released before a task or callback runs, so these may call back into the loop. Once
 * quit() has set stopped_, nothing new is accepted and run() leaves its loop.
 */
#include "platform/glib_loop.hpp"

#include <glib-unix.h>
#include <glib.h>

#include <exception>
#include <utility>
#include <vector>

#include "log/log.hpp"
#include "log/targets.hpp"
#include "platform/task_guard.hpp"

namespace tessmar::platform {

namespace {}

// The C callbacks GLib calls, with access to the loop's private parts.
struct GLibLoop::Glue {
  struct QueueSource {
    // Must stay the first member: GLib allocates the whole struct but hands out a GSource pointer,
    // which the callbacks cast back.
    GSource base;
    GLibLoop* owner;
  };

  struct TimerData {
    GLibLoop* owner;
    Task task;
    std::uint32_t id = 0;
  };

  struct FdData {
    GLibLoop* owner;
    FdCallback callback;
    std::uint32_t id = 0;
  };

  static gboolean queue_prepare(GSource* source, gint* timeout) {
    *timeout = -1;
    // With the timeout at -1 this source sets no limit on the poll, so an idle loop sleeps until
    // another source is ready or it is woken.
    return reinterpret_cast<QueueSource*>(source)->owner->has_tasks();
  }
  static gboolean queue_check(GSource* source) { return reinterpret_cast<QueueSource*>(source)->owner->has_tasks(); }
  static gboolean queue_dispatch(GSource* source, GSourceFunc, gpointer) {
    reinterpret_cast<QueueSource*>(source)->owner->run_queued_batch();
    return G_SOURCE_CONTINUE;
  }

  static gboolean timer_fired(gpointer data) {
    auto* timer = static_cast<TimerData*>(data);
    GLibLoop* owner = timer->owner;
    // Gives up the table's reference before the task runs. GLib holds the source and its callback
    // data during the dispatch, so timer stays valid until the task has returned.
    owner->forget_source(timer->id);
    if (!owner->stopped()) run_task_guarded(timer->task);
    return G_SOURCE_REMOVE;
  }
  static void timer_free(gpointer data) { delete static_cast<TimerData*>(data); }

  static gboolean fd_ready(gint, GIOCondition, gpointer data) {
    auto* watch = static_cast<FdData*>(data);
    if (watch->owner->stopped()) return G_SOURCE_REMOVE;
    bool keep = false;
    try {
      keep = watch->callback && watch->callback();
    } catch (const std::exception& e) {
      log::error(log::targets::kMainLoop, "fd watch callback failed: {}", e.what());
    } catch (...) {
      log::error(log::targets::kMainLoop, "fd watch callback failed: unknown exception");
    }
    // If the callback already ended its own watch through unwatch_fd, the id is no longer in the
    // table and this does nothing.
    if (!keep) watch->owner->forget_source(watch->id);
    return keep ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }
  static void fd_free(gpointer data) { delete static_cast<FdData*>(data); }

  static inline GSourceFuncs queue_funcs = {queue_prepare, queue_check, queue_dispatch, nullptr, nullptr, nullptr};
};

GLibLoop::GLibLoop(ContextKind kind) : main_thread_(std::this_thread::get_id()) {
  context_ = kind == ContextKind::Default ? g_main_context_ref(g_main_context_default()) : g_main_context_new();
  queue_source_ = g_source_new(&Glue::queue_funcs, sizeof(Glue::QueueSource));
  // Set before attaching, because from then on an iteration may call queue_prepare, which reads
  // owner.
  reinterpret_cast<Glue::QueueSource*>(queue_source_)->owner = this;
  g_source_set_name(queue_source_, "tessmar main-thread tasks");
  g_source_attach(queue_source_, context_);
}

GLibLoop::~GLibLoop() {
  // Comes first, since timers and watches hold a pointer to this loop and must leave the context
  // before it is gone.
  quit();
  g_source_destroy(queue_source_);
  g_source_unref(queue_source_);
  g_main_context_unref(context_);
}

bool GLibLoop::has_tasks() const {
  std::lock_guard lock(mutex_);
  return !stopped_ && !queue_.empty();
}

void GLibLoop::run_queued_batch() {
  // Run the tasks queued when the dispatch began; later ones wait for the next
  // round so that other sources (X11 events, timers) get their turn.
  std::size_t batch;
  {
    std::lock_guard lock(mutex_);
    // With two tasks queued, a third posted by the first leaves the batch at 2 and runs in the
    // next round.
    batch = queue_.size();
  }
  for (std::size_t i = 0; i < batch; ++i) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      // Checked again for each task, because an earlier one may have called quit().
      if (stopped_ || queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    run_task_guarded(task);
  }
}

bool GLibLoop::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return false;
    queue_.push_back(std::move(task));
  }
  // The loop may be asleep in its poll and would otherwise notice the task only at the next event.
  g_main_context_wakeup(context_);
  return true;
}

bool GLibLoop::post_after(std::chrono::milliseconds delay, Task task) {
  std::lock_guard lock(mutex_);
  if (stopped_) return false;
  const auto ms = delay.count() < 0 ? 0u : static_cast<guint>(delay.count());
  GSource* source = g_timeout_source_new(ms);
  auto* data = new Glue::TimerData{this, std::move(task)};
  g_source_set_callback(source, Glue::timer_fired, data, Glue::timer_free);
  // Attaching under our lock: the timer cannot fire (on the main thread, which
  // takes this lock in forget_source) before its id is recorded.
  data->id = g_source_attach(source, context_);
  // The table keeps the reference from creation, and attaching gave the context another. Whoever
  // takes the entry out must release the table's reference exactly once.
  sources_.emplace(data->id, source);
  return true;
}

std::uint32_t GLibLoop::watch_fd(int fd, FdCallback on_ready) {
  std::lock_guard lock(mutex_);
  if (stopped_) return 0;
  GSource* source = g_unix_fd_source_new(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR));
  auto* data = new Glue::FdData{this, std::move(on_ready)};
  // GLib calls a descriptor source's callback with the descriptor and condition, so fd_ready has a
  // different signature from GSourceFunc and needs the cast.
  g_source_set_callback(source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(Glue::fd_ready)), data,
                        Glue::fd_free);
  data->id = g_source_attach(source, context_);
  sources_.emplace(data->id, source);
  return data->id;
}

_GSource* GLibLoop::take_source(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  auto it = sources_.find(id);
  if (it == sources_.end()) return nullptr;
  GSource* source = it->second;
  // Finding and erasing under one lock lets only one caller get the source, so its reference is
  // not released twice.
  sources_.erase(it);
  return source;
}

void GLibLoop::forget_source(std::uint32_t id) {
  if (GSource* source = take_source(id)) g_source_unref(source);
}

void GLibLoop::unwatch_fd(std::uint32_t id) {
  GSource* source = take_source(id);
  if (!source) return;
  // Needed here because the watch is still attached; forget_source leaves the removal to the
  // callback's return value.
  g_source_destroy(source);
  g_source_unref(source);
}

bool GLibLoop::is_main_thread() const { return main_thread_.load() == std::this_thread::get_id(); }

void GLibLoop::run() {
  main_thread_.store(std::this_thread::get_id());
  if (!g_main_context_acquire(context_)) {
    log::error(log::targets::kMainLoop, "main loop: the GLib context is owned by another thread");
    return;
  }
  {
    std::lock_guard lock(mutex_);
    running_ = true;
  }
  while (!stopped()) g_main_context_iteration(context_, TRUE);
  std::deque<Task> dropped;
  {
    std::lock_guard lock(mutex_);
    running_ = false;
    // Swapped out so that the tasks are destroyed without the mutex; a destructor that called post
    // would otherwise block on it.
    dropped.swap(queue_);
  }
  dropped.clear();  // on the main thread, outside the lock
  g_main_context_release(context_);
}

void GLibLoop::quit() {
  std::deque<Task> dropped;
  std::unordered_map<std::uint32_t, GSource*> sources;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    if (!running_) dropped.swap(queue_);
    sources.swap(sources_);
  }
  for (auto& [id, source] : sources) {
    // Destroying a source can delete its task or callback, whose captures may call back into the
    // loop, so this too happens outside the lock.
    g_source_destroy(source);
    g_source_unref(source);
  }
  g_main_context_wakeup(context_);
}

bool GLibLoop::stopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

}  // namespace tessmar::platform
