// The panel gives way to the water: on a narrow or short screen (a phone) it starts folded to
// its bar, and its toggle folds and opens it at a touch. Folded is the class `folded` on the
// panel, whoever sets it (?embed does too); the toggle's label and state follow the class.
const panel = document.getElementById('panel');
const toggle = document.getElementById('panelToggle');
// Below these the open panel would cover a large part of the water.
const smallScreen = matchMedia('(max-width: 640px), (max-height: 480px)');

function showState() {
  const folded = panel.classList.contains('folded');
  toggle.textContent = folded ? 'Show panel' : 'Hide panel';
  toggle.setAttribute('aria-expanded', String(!folded));
}

export function setUpPanel() {
  if (smallScreen.matches) panel.classList.add('folded');
  new MutationObserver(showState).observe(panel, { attributes: true, attributeFilter: ['class'] });
  toggle.addEventListener('click', () => panel.classList.toggle('folded'));
  showState();
}
