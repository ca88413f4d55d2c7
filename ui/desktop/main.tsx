import "./bridge/installTransport";
import "../client/styles/look.css";
import { startPage } from "./boot/startPage";

startPage(document.getElementById("root"));
