-- Ideal converter: the heat flow from p to m is K times the input quantity
-- q. The drop-in replacement for the bundled IDEAL-Q_TO_HEAT_FLOW; its
-- branch quantities keep the bundled model's names, which are reserved
-- words and so written as extended identifiers.
library ieee;
use ieee.thermal_systems.all;

entity q_to_heat_flow is
  generic (K : real);
  port (quantity q : in real;
        terminal p, m : thermal);
end entity q_to_heat_flow;

architecture ideal of q_to_heat_flow is
  quantity \across\ across \through\ through p to m;
begin
  \through\ == K * q;
end architecture ideal;
