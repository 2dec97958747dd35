#!/usr/bin/env bash
# What the web process keeps of each message the host delivers to a page, the two ways
# WebKitGTK offers: a script of its own per message (the message written into its text,
# webkit_web_view_evaluate_javascript) against one function body with the message as its
# argument (webkit_web_view_call_async_javascript_function), each in a bare web view of
# its own under Xvfb, one after the other. Messages of about 900 bytes, 20 in flight; the
# private memory of the web process (what no other process shares) every 2,000 messages
# and 5 and 15 idle seconds after the last.
#   bench/message-memory.sh [messages]      (default 20000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
messages=${1:-20000}
source "$root/bench/desktop.sh"
start_bench_desktop 260
for way in script argument; do
  PYTHONPATH="$root/bench" /usr/bin/python3 - "$way" "$messages" <<'PY'
import json, os, sys
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2
from process_tree import pss_kib_by_role

way, total = sys.argv[1], int(sys.argv[2])
window, view = Gtk.Window(), WebKit2.WebView()
window.add(view)
window.show_all()
# The page's end as the program's pages have it (src/bridge/injected.js), and the texts
# as the program delivers them (src/platform/gtk/web_views.cpp).
view.load_html("<body><script>window.__nimbrel = { deliver: (m) => { document.body.textContent = m.n; } };"
               "</script></body>",
               "nimbrel://app/")
sent, in_flight, idle_readings = [0], [0], []

def private_mb():
    return pss_kib_by_role(os.getpid(), ("Private_Clean:", "Private_Dirty:")).get("web", 0) / 1024

def answered(source, result, _):
    try:
        (view.evaluate_javascript_finish if way == "script" else view.call_async_javascript_function_finish)(result)
    except GLib.Error:
        pass
    in_flight[0] -= 1

def send_more():
    while in_flight[0] < 20 and sent[0] < total:
        n = sent[0]
        if n % 2000 == 0:
            print(f"{way}: {n} messages, web process {private_mb():.1f} MB private", flush=True)
        message = json.dumps({"n": n, "id": f"{n:08d}", "payload": "x" * 850})
        sent[0] += 1
        in_flight[0] += 1
        if way == "script":
            view.evaluate_javascript(f"window.__nimbrel && window.__nimbrel.deliver({message});", -1, None, None,
                                     None, answered, None)
        else:
            arguments = GLib.Variant("a{sv}", {"m": GLib.Variant("s", message)})
            view.call_async_javascript_function("window.__nimbrel && window.__nimbrel.deliver(JSON.parse(m));", -1,
                                                arguments, None, None, None, answered, None)
    if sent[0] < total or in_flight[0]:
        return True
    GLib.timeout_add(5000, read_idle)
    return False

def read_idle():
    idle_readings.append(private_mb())
    print(f"{way}: {total} messages, {5 + 10 * (len(idle_readings) - 1)} s later, web process "
          f"{idle_readings[-1]:.1f} MB private", flush=True)
    if len(idle_readings) == 2:
        Gtk.main_quit()
        return False
    GLib.timeout_add(10000, read_idle)
    return False

GLib.timeout_add(3000, lambda: GLib.idle_add(send_more) and False)
Gtk.main()
PY
done
