// The pie's notice, the line below the ring: how something went, with at most
// one action (notice.js). An error stays until something replaces it; a
// notice that reports no error fades out by itself.
import { toggleClass } from './dom.js';
import { fillLine } from './notice.js';
import { R } from './pie-geometry.js';

// How long a notice that reports no error stays, and how long it takes to fade.
export const NOTICE_MS = 4000;
export const NOTICE_FADE_MS = 400;
// Room kept between the ring's rim and the notice below it.
const NOTICE_GAP = 10;

export function createNotice(view) {
  const { st } = view;
  const { notice } = view.parts;
  let timer = null;

  function render() {
    fillLine(notice, st.notice, st.noticeAction);
    notice.hidden = !st.notice;
    toggleClass(notice, 'fading', st.noticeFading);
    // Below the ring, clear of its rim: the host keeps the centre
    // product.pie.centreMarginBottom px from the window's bottom, which
    // leaves room for a few lines.
    const [, cy] = view.center();
    notice.style.top = `${cy + R.glass + NOTICE_GAP}px`;
    view.reshape();
  }

  // An action disappears with its text. Without `ms` the notice stays
  // until something replaces it, as an error should; given `ms`, it has
  // faded out by then unless something else has replaced it.
  function set(text, action = null, ms = 0) {
    st.notice = text;
    st.noticeAction = text ? action : null;
    st.noticeFading = false;
    clearTimeout(timer);
    if (text && ms > 0) {
      const shown = st.noticeAction;
      const still = () => st.noticeAction === shown && st.notice === text;
      timer = setTimeout(() => {
        if (!still()) return;
        st.noticeFading = true;
        render();
        timer = setTimeout(() => still() && set(''), NOTICE_FADE_MS);
      }, Math.max(0, ms - NOTICE_FADE_MS));
    }
    render();
  }

  return {
    set,
    // A notice that reports how something went well: it goes by itself.
    inform: (text) => set(text, null, NOTICE_MS),
    render,
    stop: () => clearTimeout(timer),
  };
}
