// The files on the map: each file opened is a layer of its own (an
// archive and the ADM file of the same day side by side), listed here once
// there are two; choosing one shows its summary, profile and downloads,
// and a layer can be taken off the map.
export function layerList(box, list, { select, remove }) {
  const cards = [];
  let current = null;

  function render() {
    box.hidden = cards.length < 2;
    list.replaceChildren(...cards.map((c) => {
      const li = document.createElement('li');
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = c.name;
      b.setAttribute('aria-pressed', String(c === current));
      b.addEventListener('click', () => {
        current = c;
        render();
        select(c);
      });
      const x = document.createElement('button');
      x.type = 'button';
      x.className = 'remove';
      x.textContent = '×';
      x.setAttribute('aria-label', `Take ${c.name} off the map`);
      x.addEventListener('click', () => {
        cards.splice(cards.indexOf(c), 1);
        remove(c);
        if (current === c) {
          current = cards[cards.length - 1] ?? null;
          if (current)
            select(current);
        }
        render();
      });
      li.append(b, ' ', x);
      return li;
    }));
  }

  return {
    add(card) {
      cards.push(card);
      current = card;
      render();
    },
    get cards() {
      return cards;
    },
  };
}
