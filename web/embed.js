// ?embed: the water alone, for a frame on someone else's page. The panel folds to its one
// button in the corner (which opens it), nothing is printed over the water, and the page takes
// no keys until the water is clicked or touched, so the host page's keys stay its own.
const panel = document.getElementById('panel');

export function embed() {
  document.documentElement.classList.add('embedded');
  panel.classList.add('folded'); // the panel's own toggle opens it (panel.js)

  // Registered before the program's GLUT listens to the window's keys, so it hears them first.
  let keysTaken = false;
  addEventListener('pointerdown', (event) => {
    if (event.target.id === 'water') keysTaken = true;
  }, true);
  for (const type of ['keydown', 'keyup']) {
    addEventListener(type, (event) => {
      if (!keysTaken) event.stopImmediatePropagation();
    }, true);
  }
}

if (new URLSearchParams(location.search).has('embed')) embed();
