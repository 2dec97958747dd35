// Loaded only in the headless sessions of tests/e2e/wayland/gnome.sh. GNOME Shell 43 has
// no switch for its unsafe mode, which org.gnome.Shell.Eval and the screenshot calls
// need from a caller outside the shell; and a session starts in the overview.
const Main = imports.ui.main;

class Extension {
    enable() {
        global.context.unsafe_mode = true;
        if (Main.layoutManager._startingUp)
            this._startup = Main.layoutManager.connect('startup-complete', () => Main.overview.hide());
        else
            Main.overview.hide();
    }

    disable() {
        if (this._startup)
            Main.layoutManager.disconnect(this._startup);
        global.context.unsafe_mode = false;
    }
}

function init() {
    return new Extension();
}
