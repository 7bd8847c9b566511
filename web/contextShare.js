// The page's WebGL contexts, shared by its <vellmar-water> elements. A browser keeps only so many
// live contexts for a page (Chromium's and WebKit's sixteen) and, when one more is made, takes
// the oldest back, telling no listener that comes later: so the elements keep within that many
// between them. One that needs a context when all are held takes it from an element whose water
// has stopped or that lies far out of view (that one starts again when it comes near); with
// none such, it waits, says so, and starts once a context is free. A context the browser takes
// all the same (a site's own WebGL, a phone's lower limit) shows how many it holds, until it
// gives back what it took. WebKit counts a context lost by WEBGL_lose_context until it is
// collected and, for each context made beyond the sixteen, takes back the one used least
// recently: so a context an element gives back goes, lost, to the next water, which restores
// it (a restored context is a new one, at no new count), and before an element makes a new one
// every live one of the others is used once, so that WebKit takes a lost one.
export const pageContexts = 16;

export class ContextShare {
  #limit = pageContexts;
  #unrestored = 0;      // contexts the browser took and has not given back
  #holding = new Set(); // seats whose element has a context
  #wanting = [];        // seats whose element waits for one, in the order they asked
  #spares = [];         // canvases elements gave back, their contexts lost, for others to restore

  // member: { granted() (a context is the element's: start), giveBack() (end the run now, the
  // context goes to another), refused() (none for it, near or in view: say so), hasLiveContext(),
  // useContext() (a call on its live context that changes nothing) }.
  join(member) {
    return new Seat(this, member);
  }

  get limit() {
    return this.#limit;
  }

  // Asks for a context: true when the seat has one at once. Otherwise the seat waits, and one of
  // a stopped or far element is taken for it if it is near.
  want(seat) {
    seat.stopped = false;
    if (this.#holding.has(seat)) return true;
    if (this.#holding.size < this.#limit) {
      this.#take(seat);
      return true;
    }
    if (!this.#wanting.includes(seat)) this.#wanting.push(seat);
    this.#reconsider(seat);
    return false;
  }

  // Waits for a context another element gives back, after a loss, whose own context the browser
  // may restore: none free is taken for it, but near, a far element's is.
  await(seat) {
    if (!this.#holding.has(seat) && !this.#wanting.includes(seat)) this.#wanting.push(seat);
    if (seat.near === true && this.#donor()) this.#reconsider(seat);
  }

  // A waiting seat came near, or went far: near, it may take a context from a far element.
  reconsider(seat) {
    if (this.#wanting.includes(seat)) this.#reconsider(seat);
    else if (this.#holding.has(seat) && seat.far) this.#handOut();
  }

  #reconsider(seat) {
    if (seat.near !== true) return; // far, or not yet known: nothing is taken for it
    const donor = this.#donor();
    if (donor) {
      donor.member.giveBack(); // ends its run, which releases its seat and hands the context out
      if (this.#holding.has(seat)) return;
    }
    if (this.#holding.size < this.#limit) {
      this.#take(seat);
      seat.member.granted();
    } else {
      seat.member.refused();
    }
  }

  // The element's run ended and gave its context back; it asks no more.
  release(seat) {
    this.#wanting = this.#wanting.filter((other) => other !== seat);
    if (this.#holding.delete(seat)) this.#handOut();
  }

  // The browser took the seat's context: it holds no more than the contexts still live.
  lost(seat, stillLive) {
    this.#holding.delete(seat);
    ++this.#unrestored;
    this.#limit = Math.max(1, Math.min(this.#limit, stillLive));
  }

  // The browser gave a context back: once it has given back all it took, the share is whole again.
  restored() {
    this.#unrestored = Math.max(0, this.#unrestored - 1);
    this.#limit = this.#unrestored === 0 ? pageContexts : Math.min(pageContexts, Math.max(this.#limit, this.#holding.size + 1));
  }

  // A canvas whose lost context another element may restore instead of making one, which WebKit
  // would count beside the lost one: no more than the page's contexts are kept.
  keep(spare) {
    if (this.#spares.length < pageContexts) this.#spares.push(spare);
  }

  takeSpare() {
    return this.#spares.pop() ?? null;
  }

  // The element of the seat makes its context now.
  making(seat) {
    for (const other of this.#holding) if (other !== seat) other.member.useContext();
  }

  // Live contexts of the page's elements, for the losses' count.
  liveContexts(except) {
    let live = 0;
    for (const seat of this.#holding) if (seat !== except && seat.member.hasLiveContext()) ++live;
    return live;
  }

  #take(seat) {
    this.#wanting = this.#wanting.filter((other) => other !== seat);
    this.#holding.add(seat);
  }

  // Free contexts go to waiting seats, near ones first; a near seat waiting when none is free
  // takes one from a stopped or far element.
  #handOut() {
    const order = [...this.#wanting.filter((seat) => seat.near !== false), ...this.#wanting.filter((seat) => seat.near === false)];
    for (const seat of order) {
      if (this.#holding.size >= this.#limit) {
        if (seat.near === true && this.#donor()) this.#reconsider(seat);
        return;
      }
      this.#take(seat);
      seat.member.granted();
    }
  }

  // Whose context goes first: a stopped water's, then the one far out of view the longest; never
  // one whose water is starting, whose context would be made after the new one.
  #donor() {
    let donor = null;
    for (const seat of this.#holding) {
      if (seat.busy) continue;
      if (seat.stopped) return seat;
      if (seat.far && (!donor || seat.farSince < donor.farSince)) donor = seat;
    }
    return donor;
  }
}

// One element's place in the share.
class Seat {
  near = null;      // within a screen of the view (true), beyond it (false), or not yet known (null)
  farSince = 0;     // performance.now() when it last went far
  stopped = false;  // its water has stopped: its context shows a still picture only
  busy = false;     // its water is starting

  constructor(share, member) {
    this.share = share;
    this.member = member;
  }

  get far() {
    return this.near === false;
  }

  want() {
    return this.share.want(this);
  }

  await() {
    this.share.await(this);
  }

  setNear(near) {
    if (near === this.near) return;
    this.near = near;
    if (!near) this.farSince = performance.now();
    this.share.reconsider(this);
  }

  making() {
    this.share.making(this);
  }

  setStopped(stopped) {
    this.stopped = stopped;
  }

  release() {
    this.stopped = false;
    this.share.release(this);
  }

  lost() {
    this.stopped = false;
    this.share.lost(this, this.share.liveContexts(this));
  }

  restored() {
    this.share.restored();
  }
}
